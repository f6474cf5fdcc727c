#include "Connection.h"

#include "QMP/Memory.h"
#include "QMP/SourceMessage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace KR {

namespace {

constexpr const char* kSourceFile = "kinetra/utils/comms2/src/connection";

// A reply to a size or file request: a header of `command` and 12 bytes, the
// size big-endian after it. Anything else is refused and the link dropped.
bool isSizeReply(CommsSocket& socket, const CommsPacketHeader& reply, uint16_t command)
{
    if (reply.m_command == command && reply.m_length == sizeof(CommsPacketHeader) + 4)
        return true;
    QMP::printSourceMessage(kSourceFile, 420, "KinetraComms: a reply of command %u and length %u where %u was due; closing.",
                            unsigned(reply.m_command), unsigned(reply.m_length), unsigned(command));
    socket.close();
    return false;
}

uint32_t readBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

// ---------------------------------------------------------------------------
// Socket

void CommsSocket::attach(int descriptor)
{
    m_descriptor = descriptor;
    m_connected = descriptor >= 0 ? 1 : 0;
}

void CommsSocket::close()
{
    if (!isConnected())
        return;
    ::shutdown(m_descriptor, SHUT_RDWR);
    ::close(m_descriptor);
    markDisconnected();
    m_descriptor = -1;
}

uint32_t CommsSocket::sendPacket(CommsPacketHeader* packet)
{
    if (!isConnected())
        return 0;
    const uint32_t length = packet->m_length;
    packet->m_command = htons(packet->m_command);
    packet->m_length = htonl(packet->m_length);
    const ssize_t sent = ::send(m_descriptor, packet, length, MSG_NOSIGNAL);
    if (sent < 0 || static_cast<size_t>(sent) < length)
    {
        close();
        return 0;
    }
    return 1;
}

size_t CommsSocket::receiveAll(void* buffer, size_t n)
{
    if (!isConnected())
        return 0;
    size_t received = 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // One deadline for the whole call: a peer trickling a byte at a time
    // cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_receiveTimeoutMs);
    while (received < n)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{m_descriptor, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            QMP::printSourceMessage(kSourceFile, 58, "KinetraComms: no answer from the peer within %u ms; closing.",
                                    m_receiveTimeoutMs);
            close();
            break;
        }
        if (ready < 0)
            break;
        const ssize_t r = ::recv(m_descriptor, bytes + received, n - received, 0);
        if (r <= 0)
        {
            if (r < 0 && errno == EINTR)
                continue;
            break;
        }
        received += static_cast<size_t>(r);
    }
    return received;
}

bool CommsSocket::receivePacket(CommsPacketHeader* buffer, uint32_t bufferSize)
{
    if (!isConnected() || bufferSize < sizeof(CommsPacketHeader))
        return false;
    // Any refusal drops the link: the rest of a malformed reply is still on
    // the stream, and nothing after it can be read as a packet.
    const size_t header = receiveAll(buffer, sizeof(CommsPacketHeader));
    if (header < sizeof(CommsPacketHeader))
    {
        QMP::printSourceMessage(kSourceFile, 62, "KinetraComms: read %d bytes only while expecting %d.",
                                static_cast<int>(header), 8);
        close();
        return false;
    }
    if (buffer->m_magic[0] != kCommsHeaderByte0 || buffer->m_magic[1] != kCommsHeaderByte1)
    {
        QMP::printSourceMessage(kSourceFile, 70, "KinetraComms: a reply without the packet mark; closing.");
        close();
        return false;
    }
    buffer->m_command = ntohs(buffer->m_command);
    buffer->m_length = ntohl(buffer->m_length);
    // A length below the header's size would wrap: it is as wrong as one
    // longer than the buffer.
    if (buffer->m_length < sizeof(CommsPacketHeader) ||
        buffer->m_length - sizeof(CommsPacketHeader) > bufferSize - sizeof(CommsPacketHeader))
    {
        QMP::printSourceMessage(kSourceFile, 76, "KinetraComms: trying to receive %d bytes on a buffer of %d length.",
                                static_cast<int>(buffer->m_length), static_cast<int>(bufferSize));
        close();
        return false;
    }
    const size_t payload = buffer->m_length - sizeof(CommsPacketHeader);
    const size_t received = receiveAll(buffer + 1, payload);
    if (received < payload)
    {
        QMP::printSourceMessage(kSourceFile, 87, "KinetraComms: read %d bytes only while expecting %d.",
                                static_cast<int>(received), static_cast<int>(payload));
        close();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Message buffer

CommsMessageBuffer::~CommsMessageBuffer()
{
    QMP::Memory::freeCounted(m_data);
}

uint8_t* CommsMessageBuffer::reserve(uint32_t n, uint32_t alignment)
{
    auto startIn = [&](uint8_t* data) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(data) + m_used;
        return reinterpret_cast<uint8_t*>((at + alignment - 1) & ~uintptr_t(alignment - 1));
    };
    uint8_t* start = m_data ? startIn(m_data) : nullptr;
    if (!m_data || start + n > m_data + m_capacity)
    {
        if (!(m_flags & 1) && m_data)
            return nullptr;
        const uint64_t needed = uint64_t(m_used) + alignment + n;
        const uint64_t capacity = std::max<uint64_t>(needed, 2ull * m_capacity);
        if (capacity > 0xFFFFFFFFull)
            return nullptr;
        auto* grown = static_cast<uint8_t*>(QMP::Memory::allocateCounted(capacity, m_alignment));
        if (!grown)
            return nullptr;
        if (m_data)
            std::memcpy(grown, m_data, m_used);
        QMP::Memory::freeCounted(m_data);
        m_data = grown;
        m_capacity = static_cast<uint32_t>(capacity);
        start = startIn(m_data);
    }
    uint8_t* usedEnd = m_data + m_used;
    std::memset(usedEnd, 0xB9, static_cast<size_t>(start - usedEnd));
    m_used += static_cast<uint32_t>(start - usedEnd) + n;
    return start;
}

// ---------------------------------------------------------------------------
// Connection

bool Connection::sendRequest(uint16_t command, const char* path)
{
    const size_t pathLength = path ? ::strnlen(path, kMaxPathLength + 1) : 0;
    if (!path || pathLength > kMaxPathLength)
        return false;
    const uint32_t length = static_cast<uint32_t>(sizeof(CommsPacketHeader) + pathLength + 1);
    uint8_t* bytes = m_messageBuffer.reserve(length, 4);
    if (!bytes)
        return false;
    auto* packet = reinterpret_cast<CommsPacketHeader*>(bytes);
    packet->m_magic[0] = kCommsHeaderByte0;
    packet->m_magic[1] = kCommsHeaderByte1;
    packet->m_command = command;
    packet->m_length = length;
    std::memcpy(bytes + sizeof(CommsPacketHeader), path, pathLength + 1);
    return m_socket.sendPacket(packet) == 1;
}

uint32_t Connection::getFileSize(const char* path)
{
    uint32_t size = 0;
    if (sendRequest(kCommsRequestFileSize, path))
    {
        alignas(4) uint8_t reply[12];
        if (m_socket.receivePacket(reinterpret_cast<CommsPacketHeader*>(reply), sizeof(reply)))
        {
            if (isSizeReply(m_socket, *reinterpret_cast<CommsPacketHeader*>(reply), kCommsReplyFileSize))
                size = readBigEndian32(reply + 8);
            if (size > m_maxFileSize)
            {
                QMP::printSourceMessage(kSourceFile, 438, "KinetraComms: the size %u of the file %s is above the limit %u.",
                                        size, path, m_maxFileSize);
                size = 0;
                m_socket.close();
            }
        }
        else
            QMP::printSourceMessage(kSourceFile, 438,
                                    "KinetraComms: an error occurred while trying to retrieve the size of the file %s.",
                                    path);
    }
    m_messageBuffer.clear();
    return size;
}

bool Connection::getFile(void* destination, uint32_t destinationSize, const char* path)
{
    bool ok = false;
    if (sendRequest(kCommsRequestFile, path))
    {
        // The header and size are a packet of their own; the file's bytes
        // follow it on the stream.
        alignas(4) uint8_t reply[12];
        auto* head = reinterpret_cast<CommsPacketHeader*>(reply);
        const uint32_t size = m_socket.receivePacket(head, sizeof(reply)) &&
                                      isSizeReply(m_socket, *head, kCommsReplyFile)
                                  ? readBigEndian32(reply + 8)
                                  : 0;
        if (size > m_maxFileSize)
        {
            QMP::printSourceMessage(kSourceFile, 470, "KinetraComms: the size %u of the file %s is above the limit %u.",
                                    size, path, m_maxFileSize);
            m_socket.close();
        }
        if (m_socket.isConnected())
        {
            const uint32_t kept = std::min(size, destinationSize);
            ok = m_socket.receiveAll(destination, kept) == kept;
            uint32_t left = size - kept;
            uint8_t scratch[256];
            while (ok && left > 0)
            {
                const uint32_t piece = std::min<uint32_t>(left, sizeof(scratch));
                ok = m_socket.receiveAll(scratch, piece) == piece;
                left -= piece;
            }
            if (!ok)
                m_socket.close(); // the rest of the file is still on the stream
        }
    }
    m_messageBuffer.clear();
    return ok;
}

} // namespace KR
