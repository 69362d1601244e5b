// Sfoglia's thumbnails: worked out on background threads, handed to the window in listing order
// through a channel, and the selected design's panel.

#include "ui/sfoglia/sfoglia.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "logo/picture.hpp"
#include "logo/shop_logo.hpp"
#include "ui/sfoglia/parts.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

namespace {

// The thumbnails of one listing, shared by its workers: the paths in listing order, the next
// one to take, and the finished ones waiting for those before them, so that the window gets
// them in listing order whichever worker finishes first.
struct PreviewJob {
    std::vector<fs::path> paths;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::map<std::size_t, PreviewMessage> finished;  // by position, not yet sent
    std::size_t sent = 0;                            // positions handed over so far
};

// A worker: up to PREVIEW_WORKERS per listing, detached. Each takes the next path of the
// listing and stops before its next file once the window has moved on (generation) or dropped
// the channel.
void run_preview_worker(std::shared_ptr<PreviewJob> job, std::uint64_t generation,
                        std::shared_ptr<std::atomic<std::uint64_t>> counter, std::weak_ptr<PreviewChannel> channel,
                        std::function<void()> wake, PreviewBuilder builder) {
    // Thumbnails are background work: on a machine of two cores the window's thread, which
    // draws a frame for every picture that arrives, goes first. Linux gives each thread its own
    // nice value; where that fails the worker simply runs at the usual priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (;;) {
        if (counter->load(std::memory_order_acquire) != generation) return;
        if (channel.expired()) return;
        const std::size_t index = job->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= job->paths.size()) return;
        const fs::path& path = job->paths[index];
        std::expected<DesignPreview, std::string> result = std::unexpected(std::string());
        try {
            result = builder ? builder(path) : build_preview(path);
        } catch (const std::exception& e) {
            // Out of memory on a huge design: that file fails, the others go on.
            result = std::unexpected(std::string(e.what()));
        }
        std::size_t handed = 0;
        {
            const std::shared_ptr<PreviewChannel> receiver = channel.lock();
            if (!receiver) return;
            const std::lock_guard lock(job->mutex);
            job->finished.emplace(index, PreviewMessage{path, std::move(result), generation});
            for (auto first = job->finished.begin(); first != job->finished.end() && first->first == job->sent;
                 first = job->finished.erase(first), ++job->sent, ++handed)
                receiver->send(std::move(first->second));
        }
        if (wake)
            for (std::size_t i = 0; i < handed; ++i) wake();
    }
}

}  // namespace

void start_preview_worker(Sfoglia& b, std::vector<fs::path> paths) {
    auto job = std::make_shared<PreviewJob>();
    job->paths = std::move(paths);
    const unsigned workers = std::min<std::size_t>(preview_worker_count(), job->paths.size());
    unsigned started = 0;
    try {
        for (; started < workers; ++started)
            std::thread(run_preview_worker, job, b.generation, b.generation_counter,
                        std::weak_ptr<PreviewChannel>(b.channel), b.wake, b.builder)
                .detach();
    } catch (const std::exception& e) {
        // No thread to be had: the designs stay listed, their pictures fail (unless one worker
        // is already drawing them).
        if (started == 0)
            for (auto& [path, slot] : b.previews) slot = PreviewFailed{e.what()};
    }
}


// ---- Channel --------------------------------------------------------------------------------

void PreviewChannel::send(PreviewMessage message) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
}

std::vector<PreviewMessage> PreviewChannel::take_all() {
    std::deque<PreviewMessage> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(queue_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

unsigned preview_worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? PREVIEW_WORKERS : 1;
}

std::expected<DesignPreview, std::string> picture_preview(const fs::path& file) {
    const auto bytes = read_outside_file(file, SHOP_LOGO_FILE_LIMIT);
    if (!bytes) return std::unexpected(fmt::format("Non riesco a leggere {} ({}).", file.string(), bytes.error()));
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // Checked as the logo will be, so that a picture shown here is one the logo takes.
    auto logo = logo_from_bytes(data, file.filename().string());
    if (!logo) return std::unexpected(logo.error());
    auto small = fit_picture(std::move(*logo), PREVIEW_SIZE, PREVIEW_SIZE);
    if (!small) return std::unexpected(fmt::format("L'immagine {} è troppo stretta per fare da logo.",
                                                   file.filename().string()));
    DesignPreview p;
    p.format = picture_format(data) == PictureFormat::Jpeg ? "JPEG" : "PNG";
    p.image.assign(static_cast<std::size_t>(PREVIEW_SIZE) * PREVIEW_SIZE * 4, 0);
    const int left = (PREVIEW_SIZE - small->width) / 2, top = (PREVIEW_SIZE - small->height) / 2;
    for (int y = 0; y < small->height; ++y)
        std::copy_n(small->pixels.begin() + static_cast<std::ptrdiff_t>(y) * small->width * 4, small->width * 4,
                    p.image.begin() + (static_cast<std::ptrdiff_t>(top + y) * PREVIEW_SIZE + left) * 4);
    return p;
}

std::size_t poll_previews(
    Sfoglia& b, const std::function<std::uint64_t(const DesignPreview&, const std::string& name)>& make_texture) {
    if (!b.channel) return 0;
    std::size_t applied = 0;
    for (PreviewMessage& m : b.channel->take_all()) {
        if (m.generation != b.generation) continue;
        const auto slot = b.previews.find(m.path);
        if (slot == b.previews.end()) continue;
        if (!m.result) {
            slot->second = PreviewFailed{std::move(m.result.error())};
        } else {
            const std::uint64_t texture = make_texture ? make_texture(*m.result, "mini " + m.path.string()) : 0;
            // The picture lives on in its texture: 193,600 bytes a design are not kept twice.
            std::vector<std::uint8_t>().swap(m.result->image);
            slot->second = PreviewReady{std::move(*m.result), texture};
        }
        ++applied;
    }
    return applied;
}

std::vector<std::uint64_t> take_released_textures(Sfoglia& b) {
    std::vector<std::uint64_t> out;
    out.swap(b.released_textures);
    return out;
}

std::vector<std::uint64_t> all_textures(const Sfoglia& b) {
    std::vector<std::uint64_t> out = b.released_textures;
    for (const auto& [path, slot] : b.previews)
        if (const auto* ready = std::get_if<PreviewReady>(&slot)) out.push_back(ready->texture);
    return out;
}

// ---- Selected design panel ------------------------------------------------------------------

SelectedDesign selected_design(const Sfoglia& b) {
    const bool picture = b.purpose == BrowserPurpose::Logo;
    SelectedDesign out;
    out.text = picture ? "Un clic su un'immagine per vederla qui.\nDoppio clic per sceglierla."
                       : "Un clic su un ricamo per vederlo qui.\nDoppio clic per aprirlo.";
    if (!b.selected) return out;
    const auto slot = b.previews.find(*b.selected);
    if (slot == b.previews.end()) return out;
    if (std::holds_alternative<PreviewPending>(slot->second)) {
        out.kind = SelectedKind::Pending;
        out.text = picture ? "Sto leggendo l'immagine…" : "Sto leggendo il ricamo…";
    } else if (const auto* failed = std::get_if<PreviewFailed>(&slot->second)) {
        out.kind = SelectedKind::Failed;
        // A picture's message is a whole sentence naming the file.
        out.text = picture ? failed->error : fmt::format("Non riesco a leggerlo: {}", failed->error);
    } else {
        out.kind = SelectedKind::Ready;
        out.text.clear();
        out.ready = &std::get<PreviewReady>(slot->second);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> preview_details(const DesignPreview& p) {
    return {
        {"Formato", p.format},
        {"Punti", stitch_count_text(p.stitches)},
        {"Colori", std::to_string(p.colours)},
        {"Misura", fmt::format("{:.1f} x {:.1f} mm", p.width_mm, p.height_mm)},
    };
}

std::vector<std::pair<std::string, std::string>> preview_details(const Sfoglia& b, const DesignPreview& p) {
    if (b.purpose == BrowserPurpose::Logo) return {{"Formato", p.format}};
    return preview_details(p);
}

const char* choose_button_label(const Sfoglia& b) {
    return b.purpose == BrowserPurpose::Logo ? "Scegli questa immagine" : "Apri questo ricamo";
}

std::string threads_heading(const DesignPreview& p) {
    return p.threads_from_sheet ? "Fili (dal file colori)" : "Fili (scritti nel ricamo)";
}

}  // namespace tavolinex
