#include "UnderWine.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kestrova::test {

bool UnderWine()
{
#ifdef Q_OS_WIN
    // Wine says who it is through ntdll; real Windows has no such export.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace kestrova::test
