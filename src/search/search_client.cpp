#include "search_client.h"

#include <algorithm>
#include <memory>

#include "search/answers.h"
#include "search/control_table.h"
#include "search/copy_texts.h"
#include "search/failure_notices.h"
#include "search/page_charset.h"
#include "search/search_texts.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace search {

namespace {

// Each request gets its own request object, tied to the worker's token so a close aborts it.
std::shared_ptr<web::HttpRequestObject> CancellableRequest(const web::CancelToken& cancel)
{
    auto request = std::make_shared<web::HttpRequestObject>();
    request->SetCancelToken(cancel);
    return request;
}

// The name goes to a label that shows a few thousand characters at most; the rest is never read.
constexpr std::size_t kShownNameBytes = 16 * 1024;

} // namespace

SearchClient::SearchClient(Controls& controls, Settings settings, Text& counterPageText, AttachHook attachSkin)
    : controls_(controls), settings_(std::move(settings)), counterPageText_(counterPageText),
      attachSkin_(std::move(attachSkin))
{
}

SearchClient::~SearchClient() = default;

bool SearchClient::WaitIdle(std::chrono::milliseconds timeout)
{
    return workers_.WaitIdle(timeout);
}

void SearchClient::OnClosing()
{
    workers_.CancelAll();
}

// ---- busy state and generations -------------------------------------------------------------

std::uint64_t SearchClient::BeginSearch(web::CancelToken token)
{
    const std::lock_guard lock(stateMutex_);
    searchCancel_.Cancel();
    searchCancel_ = std::move(token);
    searchRunning_ = true;
    return ++searchGeneration_;
}

std::uint64_t SearchClient::BeginDetail(web::CancelToken token)
{
    const std::lock_guard lock(stateMutex_);
    detailCancel_.Cancel();
    detailCancel_ = std::move(token);
    detailRunning_ = true;
    return ++detailGeneration_;
}

bool SearchClient::EndSearch(std::uint64_t generation)
{
    const std::lock_guard lock(stateMutex_);
    if (generation != searchGeneration_)
        return false;
    searchRunning_ = false;
    return true;
}

bool SearchClient::IsCurrentDetail(std::uint64_t generation)
{
    const std::lock_guard lock(stateMutex_);
    return generation == detailGeneration_;
}

void SearchClient::CancelDetail()
{
    const std::lock_guard lock(stateMutex_);
    detailCancel_.Cancel();
    detailRunning_ = false;
    ++detailGeneration_;
}

void SearchClient::SetPictureDeadline(std::chrono::milliseconds deadline)
{
    const std::lock_guard lock(stateMutex_);
    pictureDeadline_ = deadline;
}

std::chrono::milliseconds SearchClient::PictureDeadline()
{
    const std::lock_guard lock(stateMutex_);
    return pictureDeadline_;
}

bool SearchClient::EndDetail(std::uint64_t generation)
{
    const std::lock_guard lock(stateMutex_);
    if (generation != detailGeneration_)
        return false;
    detailRunning_ = false;
    return true;
}

void SearchClient::ShowBusy()
{
    bool busy = false;
    {
        const std::lock_guard lock(stateMutex_);
        busy = searchRunning_ || detailRunning_;
        if (busy == busyShown_)
            return;
        busyShown_ = busy;
    }
    controls_.SetBusy(busy);
}

// ---- keyword search ---------------------------------------------------------------------------

void SearchClient::OnSearchClicked()
{
    KeywordSearch();
}

void SearchClient::KeywordSearch()
{
    web::CancelToken cancel;
    const std::uint64_t generation = BeginSearch(cancel);
    controls_.DeleteAllRows(ControlId::超级列表框1);
    controls_.SetListNotice(ControlId::超级列表框1, {});
    ClearDetail();

    const Text keyword = controls_.ReadContent(ControlId::编辑框1);
    if (keyword.empty()) {
        EndSearch(generation);
        ShowBusy();
        controls_.ShowMessage(Text(kEmptyKeywordMessage), Text(kEmptyKeywordCaption));
        return;
    }
    controls_.RememberEntry(ControlId::编辑框1, keyword);
    controls_.SetListNotice(ControlId::超级列表框1, Text(kSearchingNotice));
    ShowBusy();
    const bool started = workers_.Start(
        [this, generation, keyword](const web::CancelToken& token) { SearchWorker(generation, keyword, token); },
        cancel);
    if (!started && EndSearch(generation))
        ShowBusy();
}

void SearchClient::SearchWorker(std::uint64_t generation, const Text& keyword, const web::CancelToken& cancel)
{
    // The body and the document go before the rows are handed over, so they never add to the list's
    // memory; the thread's parse buffers go when it ends.
    SearchOutcome outcome = [&] {
        web::RequestResult answer = web::HttpRequestObjectExchange(SearchListUrl(settings_) + EncodeQueryValue(keyword),
                                                                   {.requestObject = CancellableRequest(cancel)});
        const int status = static_cast<int>(answer.status);
        // One answer of this list is read at a time; an older one, cancelled by this search, stops first.
        const std::lock_guard reading(searchReading_);
        SearchOutcome read = ReadSearchAnswer(std::move(answer.body), status, [&cancel] { return cancel.Cancelled(); });
        // No answer at all: the list names the reason.
        if (Text failure = status == 0 ? SearchFailureNotice(answer) : Text(); !failure.empty())
            read.notice = std::move(failure);
        return read;
    }();

    controls_.RunOnUiThread([&] {
        if (!EndSearch(generation))
            return;
        controls_.DeleteAllRows(ControlId::超级列表框1);
        controls_.AppendRows(ControlId::超级列表框1, std::move(outcome.rows));
        controls_.SetListNotice(ControlId::超级列表框1, outcome.notice);
        controls_.SetVisible(ControlId::图片框2, true);
        ShowBusy();
    });
}

void SearchClient::OnHotKeywordChosen()
{
    // Losing the current row is no choice, and a divider only separates groups: neither searches.
    const int row = controls_.CurrentRow(ControlId::超级列表框3);
    if (row < 0)
        return;
    const Text keyword = controls_.GetCell(ControlId::超级列表框3, row, HotKeywordColumn::Keyword);
    if (keyword == kDividerRow)
        return;
    controls_.WriteContent(ControlId::编辑框1, keyword);
    KeywordSearch();
}

// ---- start-up work: counter page and home configuration, side by side -------------------------

void SearchClient::OnMainWindowCreated()
{
    if (attachSkin_)
        attachSkin_();
    // Apart, so a silent or slow counter host never holds back the hot keywords; the two write
    // different controls.
    workers_.Start([this](const web::CancelToken& token) { CounterWorker(token); });
    workers_.Start([this](const web::CancelToken& token) { HotKeywordWorker(token); });
}

void SearchClient::CounterWorker(const web::CancelToken& cancel)
{
    const Bytes body = web::HttpSocketClient(CounterPageUrl(settings_), {.cancel = cancel});
    Text page = text::TextUpToNul(body);
    const VisitCaptions captions = ReadCounterPage(page);

    controls_.RunOnUiThread([&] {
        counterPageText_ = std::move(page);
        controls_.WriteCaption(ControlId::透明标签3, Text(kTotalVisitsPrefix) + captions.total);
        controls_.WriteCaption(ControlId::透明标签4, Text(kTodayVisitsPrefix) + captions.today);
    });
}

void SearchClient::HotKeywordWorker(const web::CancelToken& cancel)
{
    HotKeywordLoader(cancel);
}

void SearchClient::HotKeywordLoader(const web::CancelToken& cancel)
{
    const web::RequestResult answer =
        web::HttpRequestObjectExchange(HomeConfigUrl(settings_), {.requestObject = CancellableRequest(cancel)});
    HomeConfig config = ReadHomeConfig(answer.body, [&cancel] { return cancel.Cancelled(); });
    // A failed home configuration says so inside the hot-keyword list.
    if (config.rows.empty() && config.notice.empty())
        config.notice = HotKeywordFailureNotice(answer);

    controls_.RunOnUiThread([&] {
        controls_.WriteCaption(ControlId::透明标签2, config.announcement);
        controls_.AppendRows(ControlId::超级列表框3, std::move(config.rows));
        if (!config.notice.empty())
            controls_.SetListNotice(ControlId::超级列表框3, config.notice);
    });
}

// ---- detail page --------------------------------------------------------------------------------

void SearchClient::ClearDetail()
{
    // The hit whose detail is shown or on its way has left the results list: nothing of it may
    // stay or arrive later, so no click there copies a link of an earlier search.
    CancelDetail();
    controls_.WriteCaption(ControlId::透明1, {});
    controls_.WriteCaption(ControlId::透明2, {});
    controls_.SetPicture(ControlId::图片框1, {});
    controls_.DeleteAllRows(ControlId::超级列表框2);
    controls_.SetListNotice(ControlId::超级列表框2, {});
}

void SearchClient::OnHitChosen()
{
    ChooseHit();
}

void SearchClient::ChooseHit()
{
    controls_.DeleteAllRows(ControlId::超级列表框2);
    controls_.SetListNotice(ControlId::超级列表框2, {});
    const int row = controls_.CurrentRow(ControlId::超级列表框1);
    const Text address = controls_.GetCell(ControlId::超级列表框1, row, HitColumn::JumpAddress);

    choosingHit_ = true;
    loadedWhileChoosing_ = false;
    controls_.WriteContent(ControlId::跳转地址, address);
    choosingHit_ = false;
    // The window reports a change of content only; a hit whose address is already there is
    // loaded again all the same.
    if (row >= 0 && !loadedWhileChoosing_)
        LoadDetailPage();
}

void SearchClient::OnJumpAddressChanged()
{
    if (choosingHit_)
        loadedWhileChoosing_ = true;
    LoadDetailPage();
}

void SearchClient::LoadDetailPage()
{
    web::CancelToken cancel;
    const std::uint64_t generation = BeginDetail(cancel);
    const Text address = controls_.ReadContent(ControlId::跳转地址);
    Text name = controls_.GetCellStart(ControlId::超级列表框1, controls_.CurrentRow(ControlId::超级列表框1),
                                       HitColumn::Name, kShownNameBytes);
    // The previous hit's detail goes at once; the links list says that the page is on its way.
    controls_.WriteCaption(ControlId::透明1, {});
    controls_.WriteCaption(ControlId::透明2, {});
    controls_.SetPicture(ControlId::图片框1, {});
    controls_.SetListNotice(ControlId::超级列表框2, address.empty() ? Text() : Text(kLoadingNotice));
    ShowBusy();
    const bool started =
        workers_.Start([this, generation, address, name = std::move(name)](
                           const web::CancelToken& token) { DetailWorker(generation, address, name, token); },
                       cancel);
    if (!started && EndDetail(generation))
        ShowBusy();
}

void SearchClient::DetailWorker(std::uint64_t generation, const Text& address, const Text& name,
                                const web::CancelToken& cancel)
{
    bool answered = false;
    std::string contentType;
    Bytes page = address.empty()
                     ? Bytes{}
                     : web::PageFetch(address, {.cancel = cancel, .answered = &answered, .contentType = &contentType});
    const bool pageEmpty = page.empty();
    // The page's bytes go once converted, so they never add to the link search's memory, and its
    // text once read, so it is not held while the picture comes.
    Text pageText = PageBodyToText(page, contentType);
    Bytes().swap(page);
    DetailContent content = ReadDetailPage(pageText, [&cancel] { return cancel.Cancelled(); });
    Text().swap(pageText);

    // A page that answered, even with nothing, was reached: only a failed fetch says it was not.
    Text notice;
    if (!address.empty())
        notice = !answered && pageEmpty  ? Text(kPageUnreachableNotice)
                 : content.links.empty() ? Text(kNoLinksNotice)
                                         : Text();
    // After the rows found, a last row that cannot be chosen says what is missing.
    if (content.partial)
        notice = Text(kPartialPageNotice);
    else if (content.linksCut)
        notice = ListCutNotice(kMaxLinkRows, kLinksSuffix);

    // What the page gave is shown at once; the picture never holds it back.
    bool shown = false;
    controls_.RunOnUiThread([&] {
        if (!EndDetail(generation))
            return;
        shown = true;
        controls_.WriteCaption(ControlId::透明1, name);
        controls_.WriteCaption(ControlId::透明2, Text(kUpdatePrefix) + content.updateTime);
        controls_.DeleteAllRows(ControlId::超级列表框2);
        controls_.AppendRows(ControlId::超级列表框2, std::move(content.links));
        controls_.SetListNotice(ControlId::超级列表框2, notice);
        ShowBusy();
    });
    if (!shown || content.pictureAddress.empty() || cancel.Cancelled())
        return;

    // A newer choice, a new search or the close cancels the token; the deadline ends a picture
    // host that sends a byte now and then, which the idle timer never would.
    Bytes picture = web::PageFetch(content.pictureAddress, {.cancel = cancel, .deadline = PictureDeadline()});
    controls_.RunOnUiThread([&] {
        if (IsCurrentDetail(generation))
            controls_.SetPicture(ControlId::图片框1, std::move(picture));
    });
}

// ---- link copy ----------------------------------------------------------------------------------

void SearchClient::OnLinkChosen()
{
    CopyLink();
}

void SearchClient::CopyLink()
{
    const int row = controls_.CurrentRow(ControlId::超级列表框2);
    // The links list loses its current row whenever it is emptied; that must not wipe the clipboard.
    if (row < 0)
        return;
    if (const Text link = CopiedLine(controls_.GetCell(ControlId::超级列表框2, row, LinkColumn::Link)); !link.empty())
        controls_.CopyToClipboard(link);
}

// ---- context menus of the links and results lists ------------------------------------------------

void SearchClient::OnRowAction(RowAction action, int row)
{
    const auto link = [&](int column) { return controls_.GetCell(ControlId::超级列表框2, row, column); };
    const auto hit = [&](int column) { return controls_.GetCell(ControlId::超级列表框1, row, column); };
    const auto open = [&](const Text& address) {
        if (!address.empty())
            controls_.OpenInBrowser(address);
    };
    Text copied;
    switch (action) {
    case RowAction::CopyLink:
        copied = CopiedLine(link(LinkColumn::Link));
        break;
    case RowAction::CopyPassword:
        copied = CopiedName(link(LinkColumn::Password));
        break;
    case RowAction::CopyLinkWithPassword:
        if (const Text address = link(LinkColumn::Link); !address.empty())
            copied = LinkWithPassword(address, link(LinkColumn::Password));
        break;
    case RowAction::CopyAllLinks: {
        std::vector<Row> rows(static_cast<std::size_t>(std::max(controls_.RowCount(ControlId::超级列表框2), 0)));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int column : {LinkColumn::Link, LinkColumn::Password})
                rows[r].push_back(controls_.GetCell(ControlId::超级列表框2, static_cast<int>(r), column));
        }
        copied = LinksWithPasswords(rows);
        break;
    }
    case RowAction::OpenLink:
        open(link(LinkColumn::Link));
        return;
    case RowAction::CopyHitName:
        copied = CopiedName(hit(HitColumn::Name));
        break;
    case RowAction::CopyHitAddress:
        copied = CopiedLine(hit(HitColumn::JumpAddress));
        break;
    case RowAction::OpenHit:
        open(hit(HitColumn::JumpAddress));
        return;
    }
    // Nothing to copy (no row, an empty cell) leaves the clipboard as it was.
    if (!copied.empty())
        controls_.CopyToClipboard(copied);
}

} // namespace search
