#pragma once
// A device that fails on cue, as a full disk or a medium that goes away does.
#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace TestIo {

// Takes (or hands out of `data`) the first `capacity` bytes, then fails every
// call. Sequential, so nothing seeks round the fault. The caller opens it.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 capacity, QByteArray data = {})
        : m_capacity(capacity), m_data(std::move(data))
    {
    }
    bool isSequential() const override { return true; }

    // What a writer got through before the fault.
    QByteArray written;

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin(max, qMin(m_capacity, qint64(m_data.size())) - m_read);
        if (n <= 0)
            return -1;
        std::memcpy(out, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = qMin(len, m_capacity - qint64(written.size()));
        if (n <= 0)
            return -1;
        written.append(data, qsizetype(n));
        return n;
    }

private:
    qint64 m_capacity;
    QByteArray m_data;
    qint64 m_read = 0;
};

} // namespace TestIo
