#pragma once

#include "search/RowText.h"

#include <QString>

#include <optional>

class QUrl;
class QWidget;

namespace kestrova {

// Where and how to save the result list, as the save dialog was answered.
struct SaveChoice
{
    QString path;
    RowLayout layout = RowLayout::Shown; // chosen by the file type
    bool shownOnly = false;              // only the rows the filter shows
};

// What the window asks of the desktop: open an address in the default browser, the two modal boxes and the
// save dialog. Tests replace it to record instead of launching a browser or blocking on a box.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // The result is not examined: a desktop without a browser simply opens nothing.
    virtual void openUrl(const QUrl& url);
    // A plain modal message with one OK button, captioned with the application's title.
    virtual void showMessage(QWidget* parent, const QString& text);
    // The program's one error report: the error's text in a modal box, after which the program goes on.
    virtual void showError(QWidget* parent, const QString& text);
    // The save dialog for the result list, starting at `suggestedPath`: a file name, its type (the format,
    // unless the name's suffix says another) and, when `someHidden` (a filter hides rows), whether to save
    // only the rows shown, the box ticked at first as `shownOnly`. Nothing when the user cancels.
    virtual std::optional<SaveChoice> chooseSaveFile(QWidget* parent, const QString& suggestedPath, bool someHidden,
                                                     bool shownOnly);
};

} // namespace kestrova
