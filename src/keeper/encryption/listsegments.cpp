#include "keeper/encryption/listsegments.h"

#include <algorithm>

namespace {

// `length` new bytes as segments: one while it is at most twice the target, else cut into
// pieces of about the target each.
void appendNew(std::vector<PlannedSegment> &plan, qsizetype length)
{
    if (length <= 0)
        return;
    const qsizetype pieces =
        length <= 2 * SealedSegmentTarget ? 1 : (length + SealedSegmentTarget - 1) / SealedSegmentTarget;
    for (qsizetype i = 0; i < pieces; ++i)
        plan.push_back({length * (i + 1) / pieces - length * i / pieces, -1});
}

std::vector<PlannedSegment> allNew(qsizetype size)
{
    std::vector<PlannedSegment> plan;
    appendNew(plan, size);
    return plan;
}

} // namespace

std::vector<PlannedSegment> PlanSealedSegments(const std::vector<SealedSegment> &old, const ByteEdits &edits,
                                               qsizetype newSize)
{
    const auto count = static_cast<qsizetype>(old.size());
    std::vector<qsizetype> ends(old.size());
    qsizetype oldSize = 0;
    for (qsizetype i = 0; i < count; ++i)
        ends[i] = oldSize += old[i].length;
    if (count == 0)
        return allNew(newSize);

    // For each segment: whether an edit touches it, and the growth of the edits that start in it.
    std::vector<char> touched(old.size(), 0);
    std::vector<qsizetype> growth(old.size(), 0);
    qsizetype tail = 0; // appended bytes that go into segments of their own
    qsizetype checkedUpTo = 0;
    for (const ByteEdit &edit : edits) {
        if (edit.at < checkedUpTo || edit.oldSize < 0 || edit.newSize < 0 || edit.at + edit.oldSize > oldSize)
            return allNew(newSize);
        checkedUpTo = edit.at + edit.oldSize;
        const qsizetype delta = edit.newSize - edit.oldSize;
        if (edit.oldSize == 0 && edit.at == oldSize) {
            // An append: into the last segment while it is short, else after it.
            if (old.back().length < SealedSegmentTarget) {
                touched.back() = 1;
                growth.back() += delta;
            } else {
                tail += delta;
            }
            continue;
        }
        // The first segment that holds a byte of the edit (for an insertion, the byte after it).
        auto first = std::upper_bound(ends.begin(), ends.end(), edit.at) - ends.begin();
        growth[first] += delta;
        const qsizetype last = edit.at + std::max<qsizetype>(edit.oldSize, 1);
        for (qsizetype i = first; i < count && (i == first || ends[i - 1] < last); ++i)
            touched[i] = 1;
    }

    std::vector<PlannedSegment> plan;
    plan.reserve(old.size() + 2);
    qsizetype planned = 0;
    for (qsizetype i = 0; i < count;) {
        if (!touched[i]) {
            plan.push_back({old[i].length, i});
            planned += old[i].length;
            ++i;
            continue;
        }
        qsizetype length = 0;
        for (; i < count && touched[i]; ++i)
            length += old[i].length + growth[i];
        appendNew(plan, length);
        planned += length;
    }
    appendNew(plan, tail);
    planned += tail;
    // Edits that do not add up to the new size were not this file's: everything is sealed anew.
    return planned == newSize ? plan : allNew(newSize);
}
