# Writes a C++ source holding files as byte arrays, each behind a function
# std::span<const uint8_t> embedded_<name>() for the file <name>.bmp. Run as
#   cmake -DOUTPUT=file.cpp -DDIR=dir -DNAMES=a,b -P embed_files.cmake
string(REPLACE "," ";" names "${NAMES}")
set(body "// Generated from ${DIR} by cmake/embed_files.cmake; do not edit.\n")
string(APPEND body "#include <cstdint>\n#include <span>\n\nnamespace quelix {\n")
# Sixteen bytes to a line.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
foreach(name IN LISTS names)
  file(READ ${DIR}/${name}.bmp hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
  string(APPEND body "\nnamespace {\nconst uint8_t k_${name}[] = {\n${bytes}};\n}  // namespace\n")
  string(APPEND body "std::span<const uint8_t> embedded_${name}();\n")
  string(APPEND body "std::span<const uint8_t> embedded_${name}() { return k_${name}; }\n")
endforeach()
string(APPEND body "\n}  // namespace quelix\n")
file(WRITE ${OUTPUT} "${body}")
