/*
 * Keeps what a reader hands to its player in a log shared by both threads. Each read and each
 * write takes the log's mutex, and lines() hands out a copy, so a test can look while the reader
 * still plays.
 */
#include "recordingplayer.h"

#include <chrono>
#include <thread>

int PlayLog::opens() const
{
    const std::lock_guard lock(m_mutex);
    return m_opens;
}

int PlayLog::sampleRate() const
{
    const std::lock_guard lock(m_mutex);
    return m_sampleRate;
}

std::vector<std::vector<qint16>> PlayLog::lines() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}

qsizetype PlayLog::lineCount() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_lines.size());
}

QString RecordingPlayer::open(int sampleRate)
{
    const std::lock_guard lock(m_log->m_mutex);
    ++m_log->m_opens;
    m_log->m_sampleRate = sampleRate;
    return m_log->openError;
}

bool RecordingPlayer::play(const std::vector<qint16> &samples, const std::atomic_bool &stop)
{
    {
        // The lock ends with this block, before the wait below, so lineCount() can still answer
        // while a line is held.
        const std::lock_guard lock(m_log->m_mutex);
        m_log->m_lines.push_back(samples);
    }
    while (m_log->holdEachLine && !stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !stop.load();
}

PhoneticReader::PlayerFactory recordingPlayers(const std::shared_ptr<PlayLog> &log)
{
    return [log] { return std::make_unique<RecordingPlayer>(log); };
}
