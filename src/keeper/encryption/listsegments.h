#pragma once
// The encrypted list is sealed in segments of about SealedSegmentTarget bytes of the list file,
// each with a nonce and tag of its own, so that a change of a few lines seals only the segments
// that hold them: the others are carried over as they stand in the file, under the nonce they
// were sealed with, and cost a copy of their bytes and no encryption.
#include "keeper/byteedit.h"

#include <QtGlobal>
#include <array>
#include <vector>

struct SealedSegment {
    qsizetype length = 0; // bytes of the list file (and of the sealed form: the tag stands apart)
    std::array<unsigned char, 24> nonce{};
    std::array<unsigned char, 16> tag{};

    bool operator==(const SealedSegment &) const = default;
};

constexpr qsizetype SealedSegmentTarget = 64 * 1024;

// One segment of a file as it is to be written.
struct PlannedSegment {
    qsizetype length = 0;
    qsizetype carried = -1; // the old segment carried over as it stands, or -1: sealed anew

    bool operator==(const PlannedSegment &) const = default;
};

// The segments of a list file of `newSize` bytes that `edits` made of one sealed in `old`. A
// segment no edit touches is carried over; the ones an edit touches are sealed anew, together
// with those next to them that are touched too, cut again where they have grown past twice the
// target. An append fills a last segment shorter than the target, else starts new ones. Without
// old segments, or when the edits do not fit them, every segment is new.
std::vector<PlannedSegment> PlanSealedSegments(const std::vector<SealedSegment> &old, const ByteEdits &edits,
                                               qsizetype newSize);
