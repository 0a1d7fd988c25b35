/*
 * Implements an event's listener list and the subscriptions that remove listeners from it. The
 * list lives in an EventListeners object that the Event shares; each Subscription holds it only
 * weakly, together with its listener's id, so disconnecting after the event is gone does nothing.
 * Running the event calls the owner's handler, then a copy of the listener list, skipping entries
 * flagged as removed in the meantime.
 */
#include "platform/dataset/event.h"

#include <algorithm>
#include <utility>

namespace ledra::data {

namespace detail {

// Shared by the list and by any copy of it that a running event holds, so the removed flag set by
// remove() is seen by a run already in progress.
struct Listener {
    std::uint64_t id;
    Event::Handler handler;
    bool removed = false;
};

struct EventListeners {
    std::vector<std::shared_ptr<Listener>> list;
    // Ids start at 1 because id 0 is what an empty or moved-from Subscription holds, and remove(0)
    // then matches nothing.
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id) {
        auto it =
            std::find_if(list.begin(), list.end(), [id](const auto& l) { return l->id == id; });
        if (it == list.end())
            return;
        (*it)->removed = true;
        // The flag is set before erasing, since a run's copy of the list still holds this entry.
        list.erase(it);
    }
};

}  // namespace detail

Subscription::Subscription(Subscription&& o) noexcept
    : listeners_(std::move(o.listeners_)), id_(std::exchange(o.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        // The listener this subscription held is dropped before it takes over the other one.
        disconnect();
        listeners_ = std::move(o.listeners_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void Subscription::disconnect() {
    if (auto l = listeners_.lock())
        l->remove(id_);
    listeners_.reset();
    id_ = 0;
}

bool Subscription::connected() const {
    auto l = listeners_.lock();
    // False once the event is destroyed (the lock fails) or once the id has left the list.
    return l && std::any_of(l->list.begin(), l->list.end(),
                            [this](const auto& x) { return x->id == id_; });
}

Event::Event() : listeners_(std::make_shared<detail::EventListeners>()) {}

Event::~Event() = default;

Subscription Event::listen(Handler listener) {
    const std::uint64_t id = listeners_->nextId++;
    listeners_->list.push_back(
        std::make_shared<detail::Listener>(detail::Listener{id, std::move(listener)}));
    return Subscription(listeners_, id);
}

std::size_t Event::listenerCount() const {
    return listeners_->list.size();
}

void Event::operator()(DataSet& ds) const {
    // A Mute silences the owner's handler as well as the listeners.
    if (muted_ > 0)
        return;
    if (handler_)
        handler_(ds);
    if (listeners_->list.empty())
        return;
    // A copy: listeners may come and go while they run. The event itself
    // may go too (a listener closing the window that owns the dataset), so
    // the list is kept alive until the run ends.
    auto keep = listeners_;
    const auto snapshot = keep->list;
    for (const auto& l : snapshot)
        if (!l->removed && l->handler)
            l->handler(ds);
}

}  // namespace ledra::data
