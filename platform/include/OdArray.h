// Copy-on-write array. Copies share one buffer; the first mutating call on a shared buffer
// gives the mutating array its own copy, so a list handed out earlier keeps its contents.
#pragma once

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "OdHeap.h"
#include "OdaCommon.h"

// Header that precedes the elements of every array buffer.
struct OdArrayBuffer {
  typedef unsigned int size_type;

  std::atomic<int> m_nRefCounter;
  int m_nGrowBy;           // > 0: grow in steps of this many; < 0: grow by this percentage
  size_type m_nAllocated;  // physical length
  size_type m_nLength;     // logical length

  // The one buffer every empty array points to. Its reference count is never changed and it
  // is never freed. Declared without its size, so that compilers do not take the elements
  // that follow a header for accesses beyond this object.
  static OdArrayBuffer g_empty_array_buffer[];
  static OdArrayBuffer* emptyBuffer() { return g_empty_array_buffer; }

  bool isEmptyBuffer() const { return this == g_empty_array_buffer; }
  void addref() {
    if (!isEmptyBuffer()) m_nRefCounter.fetch_add(1, std::memory_order_relaxed);
  }
  bool isShared() const {
    return !isEmptyBuffer() && m_nRefCounter.load(std::memory_order_acquire) > 1;
  }
};

static_assert(sizeof(OdArrayBuffer) == 16, "elements must start 16-byte aligned");

// Element policy for arbitrary types: constructs and destroys every element properly.
template <class T>
struct OdObjectsAllocator {
  typedef unsigned int size_type;
  static constexpr bool kTrivial = std::is_trivially_copyable<T>::value;

  // Each constructor below either builds all n elements or, when one throws, destroys the
  // ones it built and rethrows.
  static void defaultConstruct(T* p, size_type n) {
    size_type i = 0;
    try {
      for (; i < n; ++i) ::new (static_cast<void*>(p + i)) T();
    } catch (...) {
      destroy(p, i);
      throw;
    }
  }
  static void constructn(T* p, size_type n, const T& value) {
    size_type i = 0;
    try {
      for (; i < n; ++i) ::new (static_cast<void*>(p + i)) T(value);
    } catch (...) {
      destroy(p, i);
      throw;
    }
  }
  static void copyConstruct(T* dst, const T* src, size_type n) {
    if (kTrivial) {
      if (n) std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
      return;
    }
    size_type i = 0;
    try {
      for (; i < n; ++i) ::new (static_cast<void*>(dst + i)) T(src[i]);
    } catch (...) {
      destroy(dst, i);
      throw;
    }
  }
  // Moves n elements into raw storage and destroys the sources. Types whose move may throw
  // are copied instead, so that a failure leaves the sources as they were.
  static void relocate(T* dst, T* src, size_type n) {
    if (kTrivial) {
      if (n) std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
      return;
    }
    size_type i = 0;
    try {
      for (; i < n; ++i) ::new (static_cast<void*>(dst + i)) T(std::move_if_noexcept(src[i]));
    } catch (...) {
      destroy(dst, i);
      throw;
    }
    destroy(src, n);
  }
  static void destroy(T* p, size_type n) {
    if (!std::is_trivially_destructible<T>::value)
      for (size_type i = n; i-- > 0;) p[i].~T();
  }
};

// Same interface, for plain data only: elements are copied as bytes.
template <class T>
struct OdMemoryAllocator : OdObjectsAllocator<T> {
  static_assert(std::is_trivially_copyable<T>::value, "OdMemoryAllocator needs plain data");
};

template <class T, class A = OdObjectsAllocator<T> >
class OdArray {
 public:
  typedef unsigned int size_type;
  typedef T value_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef T& reference;
  typedef const T& const_reference;

  OdArray() : m_pData(emptyData()) {}
  explicit OdArray(size_type physicalLength, int growLength = 8) : m_pData(emptyData()) {
    if (growLength == 0) growLength = 8;
    if (physicalLength) {
      m_pData = allocate(physicalLength, growLength);
    } else if (growLength != 8) {
      // An empty array that remembers its grow length needs a buffer of its own.
      m_pData = allocate(0, growLength);
    }
  }
  OdArray(std::initializer_list<T> items) : m_pData(emptyData()) {
    if (items.size()) {
      m_pData = allocate(static_cast<size_type>(items.size()), 8);
      A::copyConstruct(m_pData, items.begin(), static_cast<size_type>(items.size()));
      buffer()->m_nLength = static_cast<size_type>(items.size());
    }
  }
  OdArray(const OdArray& other) : m_pData(other.m_pData) { buffer()->addref(); }
  OdArray(OdArray&& other) noexcept : m_pData(other.m_pData) { other.m_pData = emptyData(); }
  ~OdArray() { release(m_pData); }

  OdArray& operator=(const OdArray& other) {
    if (m_pData != other.m_pData) {
      other.buffer()->addref();
      T* old = m_pData;
      m_pData = other.m_pData;
      release(old);
    }
    return *this;
  }
  OdArray& operator=(OdArray&& other) noexcept {
    if (this != &other) {
      T* old = m_pData;
      m_pData = other.m_pData;
      other.m_pData = emptyData();
      release(old);
    }
    return *this;
  }

  // --- size ---------------------------------------------------------------------------
  size_type size() const { return buffer()->m_nLength; }
  size_type length() const { return buffer()->m_nLength; }
  size_type logicalLength() const { return buffer()->m_nLength; }
  size_type physicalLength() const { return buffer()->m_nAllocated; }
  size_type capacity() const { return buffer()->m_nAllocated; }
  int growLength() const { return buffer()->isEmptyBuffer() ? 8 : buffer()->m_nGrowBy; }
  bool isEmpty() const { return length() == 0; }
  bool empty() const { return length() == 0; }
  // Whether this array shares its buffer with another one (the shared empty buffer excluded).
  bool isShared() const { return buffer()->isShared(); }

  OdArray& setGrowLength(int growLength) {
    if (growLength == 0) growLength = 8;
    if (buffer()->isEmptyBuffer()) {
      if (growLength == 8) return *this;
      m_pData = allocate(0, growLength);
    } else {
      makeUnique();
    }
    buffer()->m_nGrowBy = growLength;
    return *this;
  }

  // --- element access -----------------------------------------------------------------
  const T& operator[](size_type i) const { return m_pData[checked(i)]; }
  T& operator[](size_type i) {
    checked(i);
    makeUnique();
    return m_pData[i];
  }
  const T& at(size_type i) const { return m_pData[checked(i)]; }
  T& at(size_type i) { return (*this)[i]; }
  const T& getAt(size_type i) const { return m_pData[checked(i)]; }
  OdArray& setAt(size_type i, const T& value) {
    checked(i);
    if (isShared()) {
      T copy(value);  // value may live in the buffer being replaced
      makeUnique();
      m_pData[i] = std::move(copy);
    } else {
      m_pData[i] = value;
    }
    return *this;
  }
  const T& first() const { return (*this)[0]; }
  T& first() { return (*this)[0]; }
  const T& last() const { return (*this)[checkedLast()]; }
  T& last() { return (*this)[checkedLast()]; }

  const T* getPtr() const { return m_pData; }
  const T* asArrayPtr() const { return m_pData; }
  T* asArrayPtr() {
    makeUnique();
    return m_pData;
  }
  T* data() { return asArrayPtr(); }
  const T* data() const { return m_pData; }

  iterator begin() {
    makeUnique();
    return m_pData;
  }
  iterator end() {
    makeUnique();
    return m_pData + length();
  }
  const_iterator begin() const { return m_pData; }
  const_iterator end() const { return m_pData + length(); }
  const_iterator cbegin() const { return m_pData; }
  const_iterator cend() const { return m_pData + length(); }

  // --- adding -------------------------------------------------------------------------
  // Appends value and returns its index.
  size_type append(const T& value) {
    const size_type n = length();
    if (!isShared() && n < physicalLength()) {
      ::new (static_cast<void*>(m_pData + n)) T(value);
    } else {
      // value may be an element of this array: build the copy before the buffer moves.
      T copy(value);
      reallocate(n + 1, true);
      ::new (static_cast<void*>(m_pData + n)) T(std::move(copy));
    }
    ++buffer()->m_nLength;
    return n;
  }
  size_type append(T&& value) {
    const size_type n = length();
    if (!isShared() && n < physicalLength()) {
      ::new (static_cast<void*>(m_pData + n)) T(std::move(value));
    } else {
      T copy(std::move(value));
      reallocate(n + 1, true);
      ::new (static_cast<void*>(m_pData + n)) T(std::move(copy));
    }
    ++buffer()->m_nLength;
    return n;
  }
  // Appends a default-constructed element and returns a pointer to it.
  iterator append() {
    const size_type n = length();
    if (isShared() || n >= physicalLength()) reallocate(n + 1, true);
    A::defaultConstruct(m_pData + n, 1);
    ++buffer()->m_nLength;
    return m_pData + n;
  }
  // Appends count elements left unset and returns the first of them, for arrays of plain
  // data that the caller fills at once (a filer writing a value in place).
  T* appendUninitialized(size_type count) {
    static_assert(std::is_trivially_copyable<T>::value, "only plain data can stay unset");
    const size_type n = length();
    if (isShared() || n + count > physicalLength()) reallocate(n + count, true);
    buffer()->m_nLength = n + count;
    return m_pData + n;
  }
  // Appends count elements copied from src, which must not point into this array.
  OdArray& append(const T* src, size_type count) {
    const size_type n = length();
    if (isShared() || n + count > physicalLength()) reallocate(n + count, true);
    A::copyConstruct(m_pData + n, src, count);
    buffer()->m_nLength = n + count;
    return *this;
  }
  OdArray& append(const OdArray& other) {
    const size_type add = other.length();
    if (!add) return *this;
    if (other.m_pData == m_pData) {
      OdArray keep(other);  // our buffer is about to be copied or grown
      return append(keep.getPtr(), add);
    }
    return append(other.getPtr(), add);
  }
  void push_back(const T& value) { append(value); }
  void push_back(T&& value) { append(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    const size_type n = length();
    if (isShared() || n >= physicalLength()) {
      T tmp(std::forward<Args>(args)...);
      reallocate(n + 1, true);
      ::new (static_cast<void*>(m_pData + n)) T(std::move(tmp));
    } else {
      ::new (static_cast<void*>(m_pData + n)) T(std::forward<Args>(args)...);
    }
    ++buffer()->m_nLength;
    return m_pData[n];
  }

  // Inserts value before index; index == length() appends.
  OdArray& insertAt(size_type index, const T& value) {
    const size_type n = length();
    if (index > n) throw std::out_of_range("OdArray::insertAt: index out of range");
    if (index == n) {
      append(value);
      return *this;
    }
    T copy(value);
    if (isShared() || n >= physicalLength()) reallocate(n + 1, true);
    // Shift the tail up by one: the last element moves into raw storage, the rest assign.
    ::new (static_cast<void*>(m_pData + n)) T(std::move(m_pData[n - 1]));
    ++buffer()->m_nLength;
    for (size_type i = n - 1; i > index; --i) m_pData[i] = std::move(m_pData[i - 1]);
    m_pData[index] = std::move(copy);
    return *this;
  }
  iterator insert(iterator before, const T& value) {
    const size_type index = static_cast<size_type>(before - m_pData);
    insertAt(index, value);
    return m_pData + index;
  }

  // --- removing -----------------------------------------------------------------------
  OdArray& removeAt(size_type index) {
    checked(index);
    makeUnique();
    const size_type n = length();
    for (size_type i = index; i + 1 < n; ++i) m_pData[i] = std::move(m_pData[i + 1]);
    A::destroy(m_pData + n - 1, 1);
    --buffer()->m_nLength;
    return *this;
  }
  OdArray& removeSubArray(size_type startIndex, size_type endIndex) {
    if (startIndex > endIndex) return *this;
    checked(endIndex);
    makeUnique();
    const size_type n = length();
    const size_type count = endIndex - startIndex + 1;
    for (size_type i = startIndex; i + count < n; ++i) m_pData[i] = std::move(m_pData[i + count]);
    A::destroy(m_pData + n - count, count);
    buffer()->m_nLength = n - count;
    return *this;
  }
  OdArray& removeFirst() { return removeAt(0); }
  OdArray& removeLast() { return removeAt(checkedLast()); }
  // Removes the first element equal to value at or after start; returns whether one was found.
  bool remove(const T& value, size_type start = 0) {
    size_type i = 0;
    if (!find(value, i, start)) return false;
    removeAt(i);
    return true;
  }
  iterator erase(iterator where) {
    const size_type index = static_cast<size_type>(where - m_pData);
    removeAt(index);
    return m_pData + index;
  }
  iterator erase(iterator first, iterator last) {
    const size_type a = static_cast<size_type>(first - m_pData);
    const size_type b = static_cast<size_type>(last - m_pData);
    if (b > a) removeSubArray(a, b - 1);
    return m_pData + a;
  }
  OdArray& removeAll() {
    if (!length()) return *this;
    if (isShared()) {
      // Keep the physical length and grow length, drop the elements.
      T* fresh = allocate(physicalLength(), buffer()->m_nGrowBy);
      release(m_pData);
      m_pData = fresh;
    } else {
      A::destroy(m_pData, length());
      buffer()->m_nLength = 0;
    }
    return *this;
  }
  void clear() { removeAll(); }
  void pop_back() { removeLast(); }

  // --- lengths ------------------------------------------------------------------------
  OdArray& setLogicalLength(size_type n) {
    const size_type len = length();
    if (n == len) return *this;
    if (n < len) {
      makeUnique();
      A::destroy(m_pData + n, len - n);
    } else {
      if (isShared() || n > physicalLength()) reallocate(n, false);
      A::defaultConstruct(m_pData + len, n - len);
    }
    buffer()->m_nLength = n;
    return *this;
  }
  void resize(size_type n) { setLogicalLength(n); }
  void resize(size_type n, const T& value) {
    const size_type len = length();
    if (n <= len) {
      if (n < len) {
        makeUnique();
        A::destroy(m_pData + n, len - n);
        buffer()->m_nLength = n;
      }
      return;
    }
    T copy(value);
    if (isShared() || n > physicalLength()) reallocate(n, false);
    A::constructn(m_pData + len, n - len, copy);
    buffer()->m_nLength = n;
  }
  // Sets the room for elements; a smaller room than the logical length drops the tail.
  OdArray& setPhysicalLength(size_type n) {
    if (n == physicalLength() && !isShared()) return *this;
    if (n == 0) {
      const int grow = buffer()->m_nGrowBy;
      release(m_pData);
      m_pData = emptyData();
      if (grow != 8 && grow != 0) m_pData = allocate(0, grow);
      return *this;
    }
    if (n < length()) setLogicalLength(n);
    reallocateExact(n);
    return *this;
  }
  void reserve(size_type n) {
    if (isShared()) {
      reallocateExact(n > length() ? n : length());
    } else if (n > physicalLength()) {
      reallocateExact(n);
    }
  }

  // --- searching ----------------------------------------------------------------------
  bool contains(const T& value, size_type start = 0) const {
    size_type i = 0;
    return find(value, i, start);
  }
  bool find(const T& value, size_type& index, size_type start = 0) const {
    const size_type n = length();
    for (size_type i = start; i < n; ++i) {
      if (m_pData[i] == value) {
        index = i;
        return true;
      }
    }
    return false;
  }

  // --- whole array --------------------------------------------------------------------
  bool operator==(const OdArray& other) const {
    if (m_pData == other.m_pData) return true;
    const size_type n = length();
    if (n != other.length()) return false;
    for (size_type i = 0; i < n; ++i)
      if (!(m_pData[i] == other.m_pData[i])) return false;
    return true;
  }
  bool operator!=(const OdArray& other) const { return !(*this == other); }

  OdArray& swap(size_type i, size_type j) {
    checked(i);
    checked(j);
    if (i != j) {
      makeUnique();
      std::swap(m_pData[i], m_pData[j]);
    }
    return *this;
  }
  void swap(OdArray& other) noexcept { std::swap(m_pData, other.m_pData); }
  OdArray& reverse() {
    const size_type n = length();
    if (n < 2) return *this;
    makeUnique();
    for (size_type i = 0, j = n - 1; i < j; ++i, --j) std::swap(m_pData[i], m_pData[j]);
    return *this;
  }
  OdArray& assign(const T* first, const T* last) {
    OdArray fresh;
    if (last > first) fresh.append(first, static_cast<size_type>(last - first));
    swap(fresh);
    return *this;
  }

 private:
  OdArrayBuffer* buffer() const {
    return reinterpret_cast<OdArrayBuffer*>(const_cast<T*>(m_pData)) - 1;
  }
  static T* dataOf(OdArrayBuffer* b) { return reinterpret_cast<T*>(b + 1); }
  static T* emptyData() { return dataOf(OdArrayBuffer::emptyBuffer()); }

  size_type checked(size_type i) const {
    if (i >= length()) throw std::out_of_range("OdArray: index out of range");
    return i;
  }
  size_type checkedLast() const {
    if (!length()) throw std::out_of_range("OdArray: the array is empty");
    return length() - 1;
  }

  static T* allocate(size_type physical, int growBy) {
    const size_t bytes = sizeof(OdArrayBuffer) + size_t(physical) * sizeof(T);
    void* p = odrxAlloc(bytes);
    if (!p) throw std::bad_alloc();
    OdArrayBuffer* b = static_cast<OdArrayBuffer*>(p);
    ::new (static_cast<void*>(&b->m_nRefCounter)) std::atomic<int>(1);
    b->m_nGrowBy = growBy;
    b->m_nAllocated = physical;
    b->m_nLength = 0;
    return dataOf(b);
  }
  static void release(T* data) {
    OdArrayBuffer* b = reinterpret_cast<OdArrayBuffer*>(data) - 1;
    if (b->isEmptyBuffer()) return;
    if (b->m_nRefCounter.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      A::destroy(data, b->m_nLength);
      odrxFree(b);
    }
  }

  // Room for `needed` elements after growing by the grow length (amortised: at least half
  // the current length again, so appending in a loop stays linear).
  size_type grownLength(size_type needed) const {
    const size_type len = length();
    const int growBy = buffer()->isEmptyBuffer() ? 8 : buffer()->m_nGrowBy;
    size_type room;
    if (growBy > 0) {
      const size_type g = static_cast<size_type>(growBy);
      room = ((needed + g - 1) / g) * g;
    } else {
      room = len + static_cast<size_type>((unsigned long long)len * unsigned(-growBy) / 100);
      if (room < needed) room = needed;
    }
    const size_type geometric = len + len / 2;
    if (room < geometric) room = geometric;
    return room;
  }

  // Gives this array a private buffer with room for at least `needed` elements.
  void reallocate(size_type needed, bool grow) {
    size_type room = needed;
    if (room < physicalLength() && isShared()) room = physicalLength();
    if (needed > physicalLength() && grow) room = grownLength(needed);
    if (room < length()) room = length();
    reallocateExact(room);
  }
  // New private buffer of exactly `room` elements (room >= length()) holding the elements.
  void reallocateExact(size_type room) {
    OdArrayBuffer* old = buffer();
    const size_type len = old->m_nLength;
    if (A::kTrivial && !old->isEmptyBuffer() && !old->isShared()) {
      // Plain data in a buffer of its own grows in place where the heap can (a large block is
      // remapped rather than copied), so a long run of appends costs no copy per growth.
      void* p = odrxRealloc(old, sizeof(OdArrayBuffer) + size_t(room) * sizeof(T),
                            sizeof(OdArrayBuffer) + size_t(old->m_nAllocated) * sizeof(T));
      if (!p) throw std::bad_alloc();
      OdArrayBuffer* grown = static_cast<OdArrayBuffer*>(p);
      grown->m_nAllocated = room;
      m_pData = dataOf(grown);
      return;
    }
    const int growBy = old->isEmptyBuffer() ? 8 : old->m_nGrowBy;
    T* fresh = allocate(room, growBy);
    if (old->isShared()) {
      try {
        A::copyConstruct(fresh, m_pData, len);
      } catch (...) {
        odrxFree(reinterpret_cast<OdArrayBuffer*>(fresh) - 1);
        throw;
      }
      buffer_of(fresh)->m_nLength = len;
      T* prev = m_pData;
      m_pData = fresh;
      release(prev);
    } else {
      try {
        A::relocate(fresh, m_pData, len);
      } catch (...) {
        odrxFree(reinterpret_cast<OdArrayBuffer*>(fresh) - 1);
        throw;
      }
      buffer_of(fresh)->m_nLength = len;
      if (!old->isEmptyBuffer()) {
        old->m_nLength = 0;
        odrxFree(old);
      }
      m_pData = fresh;
    }
  }
  static OdArrayBuffer* buffer_of(T* data) { return reinterpret_cast<OdArrayBuffer*>(data) - 1; }

  void makeUnique() {
    if (isShared()) reallocateExact(physicalLength());
  }

  T* m_pData;
};
