// The text document's line store; its model comes with the text view.
#pragma once

namespace quelix {

class TextView {};

}  // namespace quelix
