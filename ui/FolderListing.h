#pragma once

#include "navigation/NameOrder.h"
#include "platform/FileSystem.h"

#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Puts entries in the folder list's order (its sort keys, made once per name), folders and
// files alike.
std::vector<platform::FolderEntry> InNameOrder(std::vector<platform::FolderEntry> entries,
                                               navigation::NameOrder& order);

// Reads folders for the open dialog on a worker thread (Qt's global thread pool), so that a
// folder of 100,000 names never holds the window. Each request is answered twice: first the
// names and kinds, put in the folder list's order there (a readdir and a sort, no stat for
// the usual entries), then the same entries with the files' sizes and times (a stat each);
// a request for names only (Tab completion) is answered once.
// Only the newest request is answered; an older one still running stops at its next step,
// and what it sent is dropped even when it was already on its way, so a folder left quickly
// never shows late.
class FolderListing : public QObject {
public:
    using Entries = std::shared_ptr<const std::vector<platform::FolderEntry>>;
    enum class Stage { Named, Detailed };
    // Called on this object's thread with the folder read and its entries in name order (at
    // Stage::Detailed the same entries in the same order, sizes and times filled in). When the
    // folder could not be read, entries is empty and problem says why (the error box's text,
    // "Dateizugriff verweigert."), at the request's last stage.
    using Done = std::function<void(const std::string& folder, const Entries& entries,
                                    Stage stage, const std::string& problem)>;

    FolderListing(QObject* parent, Done done);
    // Drops the request running, if any; its worker ends on its own.
    ~FolderListing() override;

    // Reads folder (a full path), ordering its names in locale, up to the stage last. Drops
    // the request before.
    void Start(const std::string& folder, const QLocale& locale,
               Stage last = Stage::Detailed);

    // Whether a request is running, its last stage not yet delivered.
    bool Busy() const { return m_current != nullptr; }

private:
    struct Request;

    // Runs on the worker.
    static void Read(const std::shared_ptr<Request>& request, const std::string& folder,
                     const QLocale& locale);
    static void Post(const std::shared_ptr<Request>& request, const std::string& folder,
                     const Entries& entries, Stage stage, const std::string& problem = { });
    void Deliver(const std::shared_ptr<Request>& request, const std::string& folder,
                 const Entries& entries, Stage stage, const std::string& problem);
    void Drop();

    Done m_done;
    std::shared_ptr<Request> m_current;
};

} // namespace ui
