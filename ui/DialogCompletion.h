#pragma once

#include "platform/FileSystem.h"
#include "ui/DialogFilter.h"
#include "ui/FolderListing.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QCompleter;
class QLineEdit;

namespace ui {

class NameField;

// What Tab makes of a typed name, given the entries of the folder its folder part names.
struct Completion {
    std::string name;                 // the typed name completed further; empty: nothing added
    std::vector<std::string> offered; // else the names to choose from, as they would be typed
};

// A name that only one listed entry begins with is completed (a folder's with its separator),
// else to what all of them share; when that adds nothing, they are offered. Names in the typed
// case are preferred; hidden names count when they are shown or the prefix is one. Neither
// part set: nothing fits. typedFolder is the folder part as typed ("" or ending in "/").
Completion CompleteName(const std::string& typedFolder, const std::string& prefix,
                        const std::vector<platform::FolderEntry>& entries,
                        const EntryFilter& filter);

// Tab in the open dialog's name field. The folder the typed name is in is never read on the UI
// thread: the names of the folder shown come from the dialog's own listing, any other folder's
// from a listing of its own (names only), and the completion waits for them, the dialog usable
// meanwhile. An answer that comes after the field has changed is dropped.
class TabCompletion : public QObject {
public:
    TabCompletion(QLineEdit& edit, NameField& field, const EntryFilter& filter);

    // Tab with typed (the field's bytes) in the dialog that shows folder, whose names are
    // shownEntries once read (nullptr until then). False when the Tab is not taken (nothing
    // was typed, or nothing fits in names at hand): the focus moves on.
    bool Tab(const std::string& typed, const std::string& folder,
             const std::vector<platform::FolderEntry>* shownEntries);

    // The names of the folder shown have been read.
    void FolderRead(const std::string& folder, const std::vector<platform::FolderEntry>& entries);

private:
    struct Waiting {
        QString text;          // the field's text at the Tab
        std::string typedFolder;
        std::string prefix;
        std::string folder;    // the full path read
    };

    // Applies a completion; false when nothing fits.
    bool Apply(const Completion& completion);
    void Answer(const std::string& folder, const std::vector<platform::FolderEntry>& entries);
    void Offer(const std::vector<std::string>& names);

    QLineEdit& m_edit;
    NameField& m_field;
    const EntryFilter& m_filter;
    FolderListing m_listing;
    std::optional<Waiting> m_waiting;
    QCompleter* m_completer = nullptr; // made on first need
};

} // namespace ui
