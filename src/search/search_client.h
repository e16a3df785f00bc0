#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "search/controls.h"
#include "search/event_handlers.h"
#include "search/settings.h"
#include "search/workers.h"
#include "web/cancel_token.h"

namespace search {

// A preview picture that has not arrived after this long in all is given up, however its host
// keeps the connection alive.
inline constexpr std::chrono::milliseconds kPictureDeadline{30'000};

// The search logic behind the main window: keyword and hot-keyword searches, the detail page of
// a chosen hit, the link copy and the start-up work. Handlers run on the UI thread and return at
// once; every network call runs on an owned worker that is cancelled on close and joined by the
// destructor.
class SearchClient : public EventHandlers
{
public:
    using AttachHook = std::function<void()>;

    // `counterPageText` belongs to the program and must outlive this object.
    SearchClient(Controls& controls, Settings settings, Text& counterPageText, AttachHook attachSkin = {});
    ~SearchClient() override;

    void OnMainWindowCreated() override;
    void OnSearchClicked() override;
    void OnHotKeywordChosen() override;
    void OnHitChosen() override;
    void OnLinkChosen() override;
    void OnJumpAddressChanged() override;
    void OnRowAction(RowAction action, int row) override;
    void OnClosing() override;

    // Waits until no worker runs; false when `timeout` passed first.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // How long a preview picture may take in all (kPictureDeadline unless set), from its next fetch on.
    void SetPictureDeadline(std::chrono::milliseconds deadline);

private:
    void KeywordSearch();
    void SearchWorker(std::uint64_t generation, const Text& keyword, const web::CancelToken& cancel);
    void HotKeywordWorker(const web::CancelToken& cancel);
    void HotKeywordLoader(const web::CancelToken& cancel);
    void CounterWorker(const web::CancelToken& cancel);
    void ChooseHit();
    void LoadDetailPage();
    void DetailWorker(std::uint64_t generation, const Text& address, const Text& name, const web::CancelToken& cancel);
    void CopyLink();
    // Cancels the detail load in flight and empties what it fills.
    void ClearDetail();

    // Begins a search or a detail load: the older one of its kind is cancelled and loses the
    // right to write its results. Returns the new generation.
    std::uint64_t BeginSearch(web::CancelToken token);
    std::uint64_t BeginDetail(web::CancelToken token);
    // Ends the search or load of `generation` when it is still the newest; false otherwise.
    bool EndSearch(std::uint64_t generation);
    bool EndDetail(std::uint64_t generation);
    bool IsCurrentDetail(std::uint64_t generation);
    // The load in flight loses the right to write anything, the picture included.
    void CancelDetail();
    std::chrono::milliseconds PictureDeadline();
    void ShowBusy();

    Controls& controls_;
    const Settings settings_;
    Text& counterPageText_;
    AttachHook attachSkin_;

    std::mutex stateMutex_;
    std::uint64_t searchGeneration_ = 0;
    std::uint64_t detailGeneration_ = 0;
    bool searchRunning_ = false;
    bool detailRunning_ = false;
    bool busyShown_ = false;
    std::chrono::milliseconds pictureDeadline_ = kPictureDeadline;
    web::CancelToken searchCancel_;
    web::CancelToken detailCancel_;
    // Held while a search answer is read, so that two are never read at once.
    std::mutex searchReading_;

    // Set while ChooseHit writes 跳转地址, to learn whether the window's event loaded the page.
    bool choosingHit_ = false;
    bool loadedWhileChoosing_ = false;

    // Last member: destroyed first, so every worker is joined before the state above goes.
    Workers workers_;
};

} // namespace search
