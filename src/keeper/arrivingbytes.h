#pragma once
// Bytes that are made ready, from the first on, while they are already being used: a long
// encrypted list is decrypted on other threads while its lines are split, so that the two take
// about as long as the splitting alone.
#include <QtGlobal>

class ArrivingBytes {
public:
    virtual ~ArrivingBytes() = default;
    // Waits until the first `count` bytes are ready, and returns how many are. When they never
    // will be (the bytes turned out not to be whole), it returns at once with all of them counted
    // as ready: whatever is made of them is thrown away by whoever made them arrive.
    virtual qsizetype waitFor(qsizetype count) const = 0;
};

// Bytes that are all there.
class AllArrived : public ArrivingBytes {
public:
    explicit AllArrived(qsizetype size) : m_size(size) {}
    qsizetype waitFor(qsizetype) const override { return m_size; }

private:
    qsizetype m_size;
};
