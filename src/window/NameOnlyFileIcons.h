#pragma once

#include <QFileIconProvider>

namespace kestrova {

// The save dialog's icons and type names, told from a file's name alone. Qt's own provider reads a file's
// first bytes to tell its type, and a file of the system's trees (/proc/kmsg) keeps that read waiting
// forever, and the dialog with it when it closes.
class NameOnlyFileIcons : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

} // namespace kestrova
