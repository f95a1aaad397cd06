/*
 * Carries out what the window asks of the desktop. Addresses go to an opener object, whose outcome
 * comes back through signals, while the message boxes and the save dialog run modally and return
 * once the user has answered. The save dialog is driven by one table that ties a filter text, a
 * suffix and a row layout together by position, so the filter picked leads to the layout handed
 * back.
 */
#include "window/Desktop.h"

#include "window/NameOnlyFileIcons.h"
#include "window/UrlOpener.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace kestrova {

Desktop::Desktop() : m_opener(new UrlOpener(this))
{
    // The opener's signals are passed on as this object's own, so listeners need to know only
    // Desktop.
    connect(m_opener, &UrlOpener::opened, this, &Desktop::opened);
    connect(m_opener, &UrlOpener::failed, this, &Desktop::openFailed);
}

Desktop::~Desktop() = default;

void Desktop::openUrl(const QUrl& url)
{
    m_opener->open(url);
}

void Desktop::setOpenerProgram(const QString& program)
{
    m_opener->setProgram(program);
}

void Desktop::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

struct SaveType
{
    // Plain UTF-16 literals let the table be constexpr; they become QString where the dialog needs
    // them.
    const char16_t* filter;
    const char16_t* suffix;
    RowLayout layout;
};

// The file types of the save dialog; the first is the default.
constexpr SaveType saveTypes[] = {
    {u"文本文件，每行一条，与列表显示相同 (*.txt)", u"txt", RowLayout::Shown},
    {u"制表符分隔：文字、地址 (*.tsv)", u"tsv", RowLayout::Tsv},
    {u"JSON 行：文字、地址、页码 (*.jsonl)", u"jsonl", RowLayout::Json},
};

} // namespace

void Desktop::showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace kestrova

namespace kestrova {

std::optional<SaveChoice> Desktop::chooseSaveFile(QWidget* parent, const QString& suggestedPath, bool someHidden,
                                                  bool shownOnlyBefore)
{
    // Qt's own dialog: the platform's cannot carry the box that limits the save to the rows shown. Its
    // icons outlive it: the dialog's file model asks them from a thread of its own.
    NameOnlyFileIcons icons;
    QFileDialog dialog(parent, QStringLiteral("保存列表"));
    dialog.setObjectName(QStringLiteral("SaveListDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Filled in the order of saveTypes, so an index found in this list is valid in that table too;
    // the suffix and the layout are both looked up this way.
    QStringList filters;
    for (const SaveType& type : saveTypes)
        filters.append(QString::fromUtf16(type.filter));
    dialog.setNameFilters(filters);
    // The handler below runs only when a filter is selected, so the suffix of the initial type has
    // to be set here.
    dialog.setDefaultSuffix(QString::fromUtf16(saveTypes[0].suffix));
    const QFileInfo suggested(suggestedPath);
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    // A name typed without a suffix gets the one of the type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        const qsizetype at = filters.indexOf(filter);
        if (at >= 0)
            dialog.setDefaultSuffix(QString::fromUtf16(saveTypes[at].suffix));
    });
    auto* shownOnly = new QCheckBox(QStringLiteral("只保存显示的行"), &dialog);
    shownOnly->setObjectName(QStringLiteral("CheckBox_ShownOnly"));
    shownOnly->setToolTip(QStringLiteral("不勾选时保存全部结果，包括筛选隐藏的行"));
    shownOnly->setEnabled(someHidden);
    shownOnly->setChecked(shownOnlyBefore);
    // The box takes a new row below the existing ones, across all columns. With any other kind of
    // layout it stays a child of the dialog but is not arranged by it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(shownOnly, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.path = dialog.selectedFiles().constFirst();
    // A filter text not found in the list gives -1, which falls back to the first type.
    const qsizetype type = filters.indexOf(dialog.selectedNameFilter());
    choice.layout = saveTypes[type >= 0 ? type : 0].layout;
    // The box can be ticked while disabled, since it starts from the earlier choice; with no row
    // hidden the answer is false regardless.
    choice.shownOnly = someHidden && shownOnly->isChecked();
    return choice;
}

} // namespace kestrova
