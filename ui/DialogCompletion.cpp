/*
 * Completes the name being typed when Tab is pressed. Tab splits the text into a folder part and a
 * prefix; with that folder's entries at hand it answers at once, otherwise it keeps the question
 * in m_waiting until FolderRead or m_listing brings the entries to Answer. CompleteName chooses
 * without touching the widgets, and Apply puts the longer name in the field or has Offer show a
 * list. The folder part stays as typed, so a relative path remains relative.
 */
#include "ui/DialogCompletion.h"

#include "ui/DialogNameField.h"
#include "ui/DialogPaths.h"
#include "ui/Guard.h"
#include "ui/HomeFolder.h"
#include "ui/ShownName.h"
#include "ui/TypedPath.h"

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

#include <cctype>

namespace ui {

namespace {

std::string AsTyped(const std::string& typedFolder, const platform::FolderEntry& entry)
{
    std::string path = typedFolder + entry.name;
    if (entry.kind == platform::EntryKind::Folder)
        path += platform::PathSeparator;
    return path;
}

// Whether name begins with prefix as the user sees them (ShownName), in the case asked for.
// The bytes decide where they can, so that a folder of 100,000 names costs no text made for
// each: equal bytes, and (without regard to case) ASCII alike up to the prefix's end.
bool BeginsWith(const std::string& name, const std::string& prefix, const QString& prefixShown,
                Qt::CaseSensitivity cs)
{
    if (name.compare(0, prefix.size(), prefix) == 0)
        return true;
    if (cs == Qt::CaseSensitive)
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(prefix[i]);
        // Past the name's end b is 0, so a name shorter than the prefix does not match.
        const auto b = i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
        // The case of a letter outside ASCII cannot be told from single bytes, so the first such
        // byte on either side hands the whole question to the shown text.
        if (a >= 0x80 || b >= 0x80)
            return ShownName(name).startsWith(prefixShown, cs);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

} // namespace

Completion CompleteName(const std::string& typedFolder, const std::string& prefix,
                        const std::vector<platform::FolderEntry>& entries,
                        const EntryFilter& filter)
{
    const QString prefixShown = ShownName(prefix);
    const bool showHidden = filter.ShowsHidden() || IsHidden(prefix);
    std::vector<const platform::FolderEntry*> candidates;
    // Other cases count only when the exact case lists nothing: with "Report" and "readme" in the
    // folder, "Re" completes to "Report", while "RE" finds both.
    for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        for (const platform::FolderEntry& entry : entries)
            if (BeginsWith(entry.name, prefix, prefixShown, cs)
                && filter.Listed(entry, showHidden))
                candidates.push_back(&entry);
        if (!candidates.empty())
            break;
    }
    if (candidates.empty())
        return { };
    std::string completed;
    if (candidates.size() == 1) {
        completed = candidates.front()->name;
        if (candidates.front()->kind == platform::EntryKind::Folder)
            completed += platform::PathSeparator;
    } else {
        std::vector<std::string> names;
        for (const platform::FolderEntry* entry : candidates)
            names.push_back(entry->name);
        completed = SharedPrefix(names);
    }
    // Only a result that changes the name and is no shorter than the prefix is put in the field.
    // Names that differ in case may share less than was typed, and taking that would delete the
    // user's characters; they are offered as a list instead.
    if (completed.size() >= prefix.size() && completed != prefix)
        return { typedFolder + completed, { } };
    // A single file already typed in full: nothing to add, and no list of one. The empty
    // Completion makes Apply return false.
    if (candidates.size() == 1)
        return { };
    Completion offer;
    for (const platform::FolderEntry* entry : candidates)
        offer.offered.push_back(AsTyped(typedFolder, *entry));
    return offer;
}

TabCompletion::TabCompletion(QLineEdit& edit, NameField& field, const EntryFilter& filter)
    : QObject(&edit),
      m_edit(edit),
      m_field(field),
      m_filter(filter),
      m_listing(this,
                [this](const std::string& folder, const FolderListing::Entries& entries,
                       FolderListing::Stage, const std::string&) {
                    Guard([&] { Answer(folder, *entries); });
                })
{
}

bool TabCompletion::Tab(const std::string& typed, const std::string& folder,
                        const std::vector<platform::FolderEntry>* shownEntries)
{
    // A new Tab drops the earlier question, so a late answer to it is ignored.
    m_waiting.reset();
    if (typed.empty() || HasWildcard(typed))
        return false;
    const std::string home = HomeFolder();
    // A lone home shorthand gets its separator first; otherwise it would be completed as a name in
    // the shown folder.
    if (typed.find(platform::PathSeparator) == std::string::npos
        && ExpandHome(typed, home) != typed) {
        m_field.SetTyped(typed + platform::PathSeparator);
        return true;
    }
    const std::string typedFolder = platform::ExtractFilePath(typed);
    const std::string prefix = platform::ExtractFileName(typed);
    const std::string inFolder =
            typedFolder.empty()
                    ? folder
                    : WithoutTrailingSeparator(ResolveTyped(folder, ExpandHome(typedFolder, home)));
    if (inFolder == folder && shownEntries)
        return Apply(CompleteName(typedFolder, prefix, *shownEntries, m_filter));
    // Set before the reading starts, as Answer ignores entries that no question waits for. The
    // text is kept to notice later typing.
    m_waiting = Waiting { m_edit.text(), typedFolder, prefix, inFolder };
    // The folder shown is being read by the dialog; any other is read here, names only.
    if (inFolder != folder)
        m_listing.Start(inFolder, QLocale::system(), FolderListing::Stage::Named);
    // True although nothing is found yet: if the search fails, Answer beeps.
    return true;
}

void TabCompletion::FolderRead(const std::string& folder,
                               const std::vector<platform::FolderEntry>& entries)
{
    Answer(folder, entries);
}

void TabCompletion::Answer(const std::string& folder,
                           const std::vector<platform::FolderEntry>& entries)
{
    if (!m_waiting || m_waiting->folder != folder)
        return;
    // Copied because the reset destroys the strings that are still needed below.
    const Waiting waiting = *m_waiting;
    m_waiting.reset();
    // Typed on meanwhile: the answer is for a name no longer there.
    if (m_edit.text() != waiting.text)
        return;
    if (!Apply(CompleteName(waiting.typedFolder, waiting.prefix, entries, m_filter)))
        QApplication::beep();
}

bool TabCompletion::Apply(const Completion& completion)
{
    if (!completion.name.empty()) {
        m_field.SetTyped(completion.name);
        return true;
    }
    if (completion.offered.empty())
        return false;
    Offer(completion.offered);
    return true;
}

void TabCompletion::Offer(const std::vector<std::string>& names)
{
    if (!m_completer) {
        m_completer = new QCompleter(this);
        // Attached with setWidget and not QLineEdit::setCompleter, so the list does not open
        // during typing and the edit does not insert the shown text itself.
        m_completer->setWidget(&m_edit);
        // CompleteName has already chosen the names; the completer must not filter them again.
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this](const QModelIndex& index) {
                    Guard([&] {
                        m_field.SetTyped(index.data(Qt::UserRole).toByteArray().toStdString());
                    });
                });
    }
    auto* model = new QStandardItemModel(m_completer);
    for (const std::string& name : names) {
        auto* item = new QStandardItem(ShownName(name));
        // The item shows readable text but carries the name's own bytes, which SetTyped receives
        // when it is picked.
        item->setData(QByteArray::fromStdString(name), Qt::UserRole);
        model->appendRow(item);
    }
    if (QAbstractItemModel* old = m_completer->model(); old && old->parent() == m_completer)
        old->deleteLater();
    m_completer->setModel(model);
    m_completer->complete();
}

} // namespace ui
