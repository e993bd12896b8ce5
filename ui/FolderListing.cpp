#include "ui/FolderListing.h"

#include "platform/Errors.h"

#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace ui {

// What the UI thread and one worker share. The worker posts its result to receiver only while
// holding mutex, and the UI thread clears receiver under the same mutex before it lets go of
// the request, so a result is never posted to a listing that is gone; one posted before is
// removed with the listing's other posted events when it goes.
struct FolderListing::Request {
    std::mutex mutex;
    FolderListing* receiver;
    std::atomic<bool> dropped { false };
    const Stage last;

    Request(FolderListing* owner, Stage lastStage) : receiver(owner), last(lastStage) { }
};

std::vector<platform::FolderEntry> InNameOrder(std::vector<platform::FolderEntry> entries,
                                               navigation::NameOrder& order)
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (platform::FolderEntry& entry : entries)
        names.push_back(std::move(entry.name));
    const std::vector<uint32_t> indices = order.Order(names);
    std::vector<platform::FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const uint32_t i : indices) {
        platform::FolderEntry& entry = entries[i];
        entry.name = std::move(names[i]);
        sorted.push_back(std::move(entry));
    }
    return sorted;
}

FolderListing::FolderListing(QObject* parent, Done done) : QObject(parent), m_done(std::move(done))
{
}

FolderListing::~FolderListing()
{
    Drop();
}

void FolderListing::Drop()
{
    const std::shared_ptr<Request> request = std::move(m_current);
    if (!request)
        return;
    const std::lock_guard lock(request->mutex);
    request->receiver = nullptr;
    request->dropped = true;
}

void FolderListing::Start(const std::string& folder, const QLocale& locale, Stage last)
{
    Drop();
    auto request = std::make_shared<Request>(this, last);
    m_current = request;
    QThreadPool::globalInstance()->start([request, folder, locale] {
        // Nothing may leave a pool thread: a folder that cannot be read (or too little memory)
        // lists empty, and says why.
        const auto none = [] { return std::make_shared<std::vector<platform::FolderEntry>>(); };
        try {
            Read(request, folder, locale);
        } catch (const platform::Exception& error) {
            Post(request, folder, none(), request->last, platform::ErrorBoxText(error.Message()));
        } catch (const std::exception& error) {
            Post(request, folder, none(), request->last, error.what());
        } catch (...) {
            Post(request, folder, none(), request->last, "?");
        }
    });
}

void FolderListing::Read(const std::shared_ptr<Request>& request, const std::string& folder,
                         const QLocale& locale)
{
    std::vector<platform::FolderEntry> entries = platform::ListFolder(folder);
    if (request->dropped)
        return;
    navigation::NameOrder order(locale);
    const Entries named =
            std::make_shared<const std::vector<platform::FolderEntry>>(
                    InNameOrder(std::move(entries), order));
    Post(request, folder, named, Stage::Named);
    if (request->last == Stage::Named)
        return;
    // The names are the UI thread's now: the details go into a copy.
    entries = *named;
    try {
        platform::AddFileDetails(folder, entries, [&] { return request->dropped.load(); });
    } catch (const platform::EInOutError&) {
        // The folder went meanwhile: its names stay, without sizes and times.
    }
    if (request->dropped)
        return;
    Post(request, folder, std::make_shared<std::vector<platform::FolderEntry>>(std::move(entries)),
         Stage::Detailed);
}

void FolderListing::Post(const std::shared_ptr<Request>& request, const std::string& folder,
                         const Entries& entries, Stage stage, const std::string& problem)
{
    const std::lock_guard lock(request->mutex);
    if (FolderListing* receiver = request->receiver)
        QMetaObject::invokeMethod(
                receiver,
                [receiver, request, folder, entries, stage, problem] {
                    receiver->Deliver(request, folder, entries, stage, problem);
                },
                Qt::QueuedConnection);
}

void FolderListing::Deliver(const std::shared_ptr<Request>& request, const std::string& folder,
                            const Entries& entries, Stage stage, const std::string& problem)
{
    // Dropped after the worker posted this: a newer request is running or done.
    if (request != m_current)
        return;
    if (stage == request->last)
        m_current.reset();
    m_done(folder, entries, stage, problem);
}

} // namespace ui
