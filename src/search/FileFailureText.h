#pragma once

#include <QString>

class QFileDevice;

namespace kestrova {

// Why a file could not be written, in the window's words ("磁盘已满"); the system's own words when it is
// none of the usual reasons. Read right after the failing call, before the device is closed.
QString FileFailureReason(const QFileDevice& file);
// The same for a system error code (errno; on Windows, GetLastError's).
QString FileFailureReason(int systemError);

} // namespace kestrova
