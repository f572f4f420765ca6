// Bytes in one block of memory that grows by doubling without being
// zero-filled, so that no page is touched before bytes are read into it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#include "vesmarin/internal/large_pages.h"

namespace vesmarin::cli {

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer() { std::free(data_); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  std::size_t Size() const noexcept { return size_; }
  std::string_view View() const noexcept { return {data_, size_}; }

  // Room for at least `more` bytes after the ones held; throws std::bad_alloc.
  char* Room(std::size_t more) {
    if (capacity_ - size_ < more) {
      std::size_t capacity = capacity_ > 0 ? capacity_ : more;
      while (capacity - size_ < more) capacity *= 2;
      // realloc moves a large block by remapping its pages, not copying them.
      void* grown = std::realloc(data_, capacity);
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<char*>(grown);
      capacity_ = capacity;
      internal::AdviseLargePages(data_ + size_, capacity_ - size_);
    }
    return data_ + size_;
  }
  std::size_t RoomLeft() const noexcept { return capacity_ - size_; }

  // Drops every byte held but keeps the room; or keeps only the first `size`.
  void Clear() noexcept { size_ = 0; }
  void Truncate(std::size_t size) noexcept { size_ = size < size_ ? size : size_; }

  // Gives the memory back.
  void Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  // Counts `added` bytes written at Room() as held.
  void Commit(std::size_t added) noexcept { size_ += added; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vesmarin::cli
