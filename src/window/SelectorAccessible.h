#pragma once

namespace kestrova {

// Selectors (fixed-list combo boxes) marked with the property "kestrovaSelector" are announced by what
// they choose (their accessible name: "网络速度", "搜索引擎", "浏览器") with the current item as their value.
// Qt's own interface on Linux gives the current item as the name as well, so a screen reader would say
// "中等" and never what it is. Installed once per process.
void InstallSelectorAccessibility();

} // namespace kestrova
