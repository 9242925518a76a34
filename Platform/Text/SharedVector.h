#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// A vector whose copies share one block of elements until one of them is
// changed: a copy takes a reference, and the first change through a copy
// whose block others hold too gives that copy a block of its own (copy on
// write). The others see nothing of the change.
//
// Reading goes through the const members only; changing goes through
// edit(), which makes the block this copy's own first. The count of holders
// is atomic and a block is only ever written by its one holder, so copies
// may be read and changed on different threads (each copy itself by one
// thread at a time, as any value).
template <typename T, typename Allocator = std::allocator<T>> class SharedVector
{
public:
    using Vector = std::vector<T, Allocator>;

    SharedVector() = default;
    explicit SharedVector(Vector &&elements) : m_block(new Block{std::move(elements)}) {}
    SharedVector(const SharedVector &other) noexcept : m_block(other.m_block) { retain(); }
    SharedVector(SharedVector &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SharedVector &operator=(const SharedVector &other) noexcept
    {
        SharedVector(other).swap(*this);
        return *this;
    }
    SharedVector &operator=(SharedVector &&other) noexcept
    {
        SharedVector(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedVector() { release(); }
    void swap(SharedVector &other) noexcept { std::swap(m_block, other.m_block); }

    std::size_t size() const { return m_block ? m_block->elements.size() : 0; }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return m_block ? m_block->elements.capacity() : 0; }
    const T &operator[](std::size_t i) const { return m_block->elements[i]; }
    const T &back() const { return m_block->elements.back(); }
    const T *begin() const { return m_block ? m_block->elements.data() : nullptr; }
    const T *end() const { return m_block ? begin() + m_block->elements.size() : nullptr; }

    // Drops this copy's reference: the others keep the elements.
    void clear()
    {
        release();
        m_block = nullptr;
    }
    // Keeps the first count elements; a shared block is left to the others
    // and only those elements are copied.
    void truncate(std::size_t count)
    {
        if (count >= size())
            return;
        if (count == 0) {
            clear();
        } else if (isShared()) {
            const auto first = m_block->elements.begin();
            *this = SharedVector(Vector(first, first + std::ptrdiff_t(count)));
        } else {
            m_block->elements.resize(count);
        }
    }
    // The elements, to be changed: copied first when another copy holds them.
    Vector &edit()
    {
        if (!m_block)
            m_block = new Block;
        else if (isShared())
            *this = SharedVector(Vector(m_block->elements));
        return m_block->elements;
    }

    // Whether another copy holds the same block.
    bool isShared() const
    {
        // Acquire: the last reads of a holder that let go happen before this
        // copy goes on to write.
        return m_block && m_block->holders.load(std::memory_order_acquire) > 1;
    }
    // Whether the two hold one block (both empty holds none).
    bool sharesElementsWith(const SharedVector &other) const
    {
        return m_block && m_block == other.m_block;
    }

private:
    struct Block
    {
        Vector elements;
        std::atomic<long> holders{1};
    };

    void retain() const
    {
        if (m_block)
            m_block->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release()
    {
        if (m_block && m_block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
    }

    Block *m_block = nullptr;
};

} // namespace platform
