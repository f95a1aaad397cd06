#pragma once

namespace kestrova::test {

// Whether this test runs under Wine rather than on Windows itself (always false elsewhere): the few places
// where Wine behaves otherwise than Windows skip with a named reason.
bool UnderWine();

} // namespace kestrova::test
