#pragma once

namespace kestrova {

// The layout names the Windows faces "宋体" (a serif CJK face) and "微软雅黑" (a sans one). Elsewhere they
// stand for the CJK faces the platform's font configuration picks for Chinese, so that Latin and Chinese
// text in one control share one proportional face. Windows keeps its own faces. Safe to call repeatedly.
void SubstituteStoredFamilies();

} // namespace kestrova
