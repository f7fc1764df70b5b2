#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ombrilo::report {

/// A temporary file that is gone once closed (implemented per platform);
/// null if none can be made.
std::FILE* openTemporaryFile();
/// fseek to `offset` from the start, beyond 2 GiB too.
bool seekTo(std::FILE* file, std::size_t offset);

/// A list that keeps its first items in memory and the rest in a temporary
/// file, so that what the logs hold never decides how much memory the report
/// takes. Without a temporary file, or once writing to it fails, the rest
/// stays in memory after all: slower to fail than to lose items.
template <class T>
class SpillList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  SpillList() = default;
  explicit SpillList(std::size_t inMemory) : inMemory_(inMemory) {}
  SpillList(SpillList&&) noexcept = default;
  SpillList& operator=(SpillList&&) noexcept = default;

  void push_back(const T& item) {
    if (head_.size() < inMemory_) {
      head_.push_back(item);
    } else if (tail_.empty() && spill(item)) {
      ++spilled_;
    } else {
      tail_.push_back(item);
    }
  }

  std::size_t size() const { return head_.size() + spilled_ + tail_.size(); }
  bool empty() const { return size() == 0; }
  T front() const { return (*this)[0]; }
  T back() const { return (*this)[size() - 1]; }

  T operator[](std::size_t i) const {
    if (i < head_.size()) return head_[i];
    i -= head_.size();
    if (i >= spilled_) return tail_[i - spilled_];
    T item;
    read(i, &item, 1);
    return item;
  }

  void set(std::size_t i, const T& item) {
    if (i < head_.size()) {
      head_[i] = item;
      return;
    }
    i -= head_.size();
    if (i >= spilled_) {
      tail_[i - spilled_] = item;
      return;
    }
    seekTo(file_.get(), i * sizeof(T));
    std::fwrite(&item, sizeof(T), 1, file_.get());
    writing_ = false;
  }

  /// Reads the list in order, a block of items at a time.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const SpillList* list, std::size_t index) : list_(list), index_(index) {}
    const T& operator*() const {
      const std::size_t head = list_->head_.size();
      if (index_ < head) return list_->head_[index_];
      if (index_ >= head + list_->spilled_) return list_->tail_[index_ - head - list_->spilled_];
      const std::size_t inFile = index_ - head;
      if (inFile < blockStart_ || inFile >= blockStart_ + block_.size()) {
        block_.resize(std::min(blockSize, list_->spilled_ - inFile));
        list_->read(inFile, block_.data(), block_.size());
        blockStart_ = inFile;
      }
      return block_[inFile - blockStart_];
    }
    const T* operator->() const { return &**this; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    static constexpr std::size_t blockSize = 1024;
    const SpillList* list_ = nullptr;
    std::size_t index_ = 0;
    mutable std::vector<T> block_;
    mutable std::size_t blockStart_ = 0;
  };

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  bool spill(const T& item) {
    if (failed_) return false;
    if (!file_) file_.reset(openTemporaryFile());
    if (!file_) {
      failed_ = true;
      return false;
    }
    if (!writing_) {
      std::fseek(file_.get(), 0, SEEK_END);
      writing_ = true;
    }
    if (std::fwrite(&item, sizeof(T), 1, file_.get()) != 1) {
      failed_ = true;  // what was written stays readable; the rest stays in memory
      return false;
    }
    return true;
  }

  void read(std::size_t first, T* out, std::size_t count) const {
    std::FILE* file = file_.get();
    if (writing_) std::fflush(file);
    writing_ = false;
    if (!seekTo(file, first * sizeof(T)) || std::fread(out, sizeof(T), count, file) != count) {
      // A temporary file that cannot be read back: show nothing rather than garbage.
      for (std::size_t i = 0; i < count; ++i) out[i] = T{};
    }
  }

  std::size_t inMemory_ = 4096;
  std::vector<T> head_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::size_t spilled_ = 0;
  std::vector<T> tail_;
  bool failed_ = false;
  mutable bool writing_ = false;
};

}  // namespace ombrilo::report
