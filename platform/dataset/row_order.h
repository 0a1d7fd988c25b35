#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ledra::data {

// The order of a dataset's records, as keys. While records are only read
// in order (the usual case) record i has key i and nothing is stored per
// record; the first insert or delete out of that order writes the keys down.
class RowOrder {
  public:
    std::size_t size() const { return identity_ ? count_ : keys_.size(); }
    bool empty() const { return size() == 0; }
    std::uint32_t operator[](std::size_t i) const {
        return identity_ ? static_cast<std::uint32_t>(i) : keys_[i];
    }

    void push_back(std::uint32_t key) {
        if (identity_ && key == count_) {
            ++count_;
            return;
        }
        materialize();
        keys_.push_back(key);
    }
    void insert(std::size_t at, std::uint32_t key) {
        if (identity_ && at == count_ && key == count_) {
            ++count_;
            return;
        }
        materialize();
        keys_.insert(keys_.begin() + static_cast<long>(at), key);
    }
    void erase(std::size_t at) {
        materialize();
        keys_.erase(keys_.begin() + static_cast<long>(at));
    }
    // Position of key, or -1.
    long find(std::uint32_t key) const {
        if (identity_)
            return key < count_ ? static_cast<long>(key) : -1;
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key)
                return static_cast<long>(i);
        return -1;
    }
    // Empties the order; the space of written keys is kept for the next use.
    void clear() {
        identity_ = true;
        count_ = 0;
        keys_.clear();
    }
    std::size_t bytesHeld() const { return keys_.capacity() * sizeof(std::uint32_t); }

  private:
    void materialize() {
        if (!identity_)
            return;
        keys_.resize(count_);
        for (std::uint32_t i = 0; i < count_; ++i)
            keys_[i] = i;
        identity_ = false;
    }

    bool identity_ = true;
    std::uint32_t count_ = 0;
    std::vector<std::uint32_t> keys_;
};

}  // namespace ledra::data
