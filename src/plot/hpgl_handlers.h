// One handler per HPGL command (the reader's command table names them).
#pragma once

#include "plot/hpgl_context.h"

namespace quelix::hpgl {

// Lines, pens, shapes and plotter state.
void handle_aa(HpglContext& c);
void handle_ar(HpglContext& c);
void handle_ba(HpglContext& c);
void handle_bb(HpglContext& c);
void handle_bc(HpglContext& c);
void handle_bd(HpglContext& c);
void handle_ci(HpglContext& c);
void handle_df(HpglContext& c);
void handle_ea(HpglContext& c);
void handle_er(HpglContext& c);
void handle_ew(HpglContext& c);
void handle_in(HpglContext& c);
void handle_ip(HpglContext& c);
void handle_ignored(HpglContext& c);
void handle_lt(HpglContext& c);
void handle_pa(HpglContext& c);
void handle_pd(HpglContext& c);
void handle_pr(HpglContext& c);
void handle_pu(HpglContext& c);
void handle_sc(HpglContext& c);
void handle_sp(HpglContext& c);
void handle_tl(HpglContext& c);
void handle_ub(HpglContext& c);
void handle_xt(HpglContext& c);
void handle_yt(HpglContext& c);

// Labels, character size and direction, symbols.
void handle_cp(HpglContext& c);
void handle_cs(HpglContext& c);
void handle_di(HpglContext& c);
void handle_dr(HpglContext& c);
void handle_dt(HpglContext& c);
void handle_lb(HpglContext& c);
void handle_ro(HpglContext& c);
void handle_si(HpglContext& c);
void handle_sr(HpglContext& c);
void handle_uc(HpglContext& c);

}  // namespace quelix::hpgl
