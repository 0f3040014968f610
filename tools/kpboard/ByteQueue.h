#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Bytes appended at the back and taken from the front. Taking moves nothing; the taken part is
// dropped only once it is at least half of what is held, so each byte is moved a bounded number
// of times however the queue is used, and the storage, once grown, is kept.
class ByteQueue {
public:
    std::string_view View() const { return std::string_view(data_).substr(head_); }
    std::size_t Size() const { return data_.size() - head_; }
    bool Empty() const { return Size() == 0; }
    char Front() const { return data_[head_]; }

    void Append(std::string_view bytes) { data_.append(bytes); }
    void Append(char byte) { data_ += byte; }
    void Drop(std::size_t count) {
        head_ += count < Size() ? count : Size();
        if (head_ == data_.size()) {
            Clear();
        } else if (head_ >= 4096 && head_ * 2 >= data_.size()) {
            data_.erase(0, head_);
            head_ = 0;
        }
    }
    void Clear() {
        data_.clear();
        head_ = 0;
    }

private:
    std::string data_;
    std::size_t head_ = 0;
};
