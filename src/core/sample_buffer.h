#pragma once
// The samples of one channel: one contiguous block used as a ring, so the live lap's window of
// the newest samples slides by moving its head (no copy, no allocation once the block is big
// enough), and a recorded lap is one plain array. Index 0 is the oldest sample.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <stdexcept>
#include <vector>

namespace velmor {

template <typename T>
class SampleBuffer {
public:
    using value_type = T;
    using size_type = size_t;

    SampleBuffer() = default;
    SampleBuffer(std::initializer_list<T> values) : data_(values), size_(values.size()) {}
    explicit SampleBuffer(std::vector<T> values) : data_(std::move(values)), size_(data_.size()) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return data_.size(); }

    const T& operator[](size_t i) const { return data_[slot(i)]; }
    T& operator[](size_t i) { return data_[slot(i)]; }
    const T& at(size_t i) const {
        if (i >= size_) throw std::out_of_range("SampleBuffer index");
        return (*this)[i];
    }
    const T& front() const { return data_[head_]; }
    const T& back() const { return (*this)[size_ - 1]; }

    // Samples first .. first+count-1 as at most two contiguous pieces (the second is empty unless
    // the range runs across the end of the block); count is cut at the end of the samples.
    std::array<std::span<const T>, 2> spans(size_t first, size_t count) const {
        if (first >= size_) return {};
        count = std::min(count, size_ - first);
        const size_t s = slot(first);
        const size_t run = std::min(count, data_.size() - s);
        return {std::span<const T>(data_.data() + s, run), std::span<const T>(data_.data(), count - run)};
    }

    void reserve(size_t n) {
        if (n > data_.size()) regrow(n);
    }
    void push_back(const T& v) {
        if (size_ == data_.size()) regrow(std::max<size_t>(16, data_.size() * 2));
        data_[slot(size_)] = v;
        ++size_;
    }
    void pop_front() {
        if (size_ == 0) return;
        head_ = head_ + 1 == data_.size() ? 0 : head_ + 1;
        --size_;
    }
    void clear() {
        head_ = 0;
        size_ = 0;
    }
    // Replaces the contents with values (one block, no ring).
    void assign(std::vector<T> values) {
        data_ = std::move(values);
        head_ = 0;
        size_ = data_.size();
    }

    template <typename It>
    void assign(It first, It last) {
        assign(std::vector<T>(first, last));
    }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const SampleBuffer* b, size_t i) : b_(b), i_(i) {}
        reference operator*() const { return (*b_)[i_]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto o = *this; ++i_; return o; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator& operator+=(difference_type d) { i_ = size_t(difference_type(i_) + d); return *this; }
        const_iterator operator+(difference_type d) const { auto o = *this; return o += d; }
        const_iterator operator-(difference_type d) const { auto o = *this; return o += -d; }
        difference_type operator-(const const_iterator& o) const { return difference_type(i_) - difference_type(o.i_); }
        reference operator[](difference_type d) const { return (*b_)[size_t(difference_type(i_) + d)]; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        auto operator<=>(const const_iterator& o) const { return i_ <=> o.i_; }
    private:
        const SampleBuffer* b_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    bool operator==(const SampleBuffer& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    size_t slot(size_t i) const {
        const size_t s = head_ + i;
        return s >= data_.size() ? s - data_.size() : s;
    }
    void regrow(size_t n) {
        std::vector<T> grown(n);
        for (size_t i = 0; i < size_; ++i) grown[i] = (*this)[i];
        data_ = std::move(grown);
        head_ = 0;
    }

    std::vector<T> data_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace velmor
