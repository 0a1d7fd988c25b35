#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ledra::data {

class DataSet;
class Event;

namespace detail {
struct EventListeners;
}

// Keeps one listener of an Event; the listener is removed when the
// subscription goes or is disconnected. It may outlive the event.
class Subscription {
  public:
    Subscription() = default;
    ~Subscription() { disconnect(); }
    Subscription(Subscription&& o) noexcept;
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void disconnect();
    bool connected() const;

  private:
    friend class Event;
    Subscription(std::weak_ptr<detail::EventListeners> listeners, std::uint64_t id)
        : listeners_(std::move(listeners)), id_(id) {}

    std::weak_ptr<detail::EventListeners> listeners_;
    std::uint64_t id_ = 0;
};

// One event of a dataset (afterScroll, beforePost...). It has one handler,
// the dataset owner's, set by assignment as a classic component's event
// property is; assigning replaces that handler and nothing else. Any number
// of listeners (the windows' links, a wizard watching the same dataset)
// are added with listen() and each stays until its Subscription goes.
//
// Running the event runs the handler, then the listeners in the order they
// were added. A listener added or removed while the event runs takes effect
// from the next run (a removed one is not called). An exception from the
// handler or a listener stops the run and reaches the caller.
class Event {
  public:
    using Handler = std::function<void(DataSet&)>;

    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Event& operator=(Handler handler) {
        handler_ = std::move(handler);
        return *this;
    }
    Event& operator=(std::nullptr_t) {
        handler_ = nullptr;
        return *this;
    }
    const Handler& handler() const { return handler_; }
    // True when the owner's handler is set.
    explicit operator bool() const { return static_cast<bool>(handler_); }

    [[nodiscard]] Subscription listen(Handler listener);
    std::size_t listenerCount() const;

    void operator()(DataSet& ds) const;

    // While one lives the event runs nothing (neither the handler nor the
    // listeners): used to move through a dataset without telling anybody.
    class Mute {
      public:
        explicit Mute(Event& e) : e_(e) { ++e_.muted_; }
        ~Mute() { --e_.muted_; }
        Mute(const Mute&) = delete;
        Mute& operator=(const Mute&) = delete;

      private:
        Event& e_;
    };

  private:
    Handler handler_;
    std::shared_ptr<detail::EventListeners> listeners_;
    int muted_ = 0;
};

}  // namespace ledra::data
