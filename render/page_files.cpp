/*
 * Writes pages in turn to a small ring of files, or to one string in memory, and tells the view
 * where to look. NextPageFile must come before create and show, since both use the path it stored.
 * A Writer owns its descriptor until it is closed, moved from or destroyed.
 */
#include "render/page_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"

namespace kelmar::render {
namespace {

constexpr int kRingSize = 5;

std::string ringName(int n) { return "blk$0" + std::to_string(n) + ".tmp"; }

// Reads errno, so it must be called before anything else can change it.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PageFiles::PageFiles(std::string tempDir) : m_tempDir(WithSlash(std::move(tempDir))) {}

// The directory stays empty, so the names built in this mode are bare ones such as "blk$00.tmp".
PageFiles::PageFiles(InMemory) : m_inMemory(true) {}

const std::string& PageFiles::NextPageFile() {
    m_navigationPath = m_tempDir + ringName(m_counter);
    m_counter = m_counter == kRingSize - 1 ? 0 : m_counter + 1;
    return m_navigationPath;
}

PageFiles::Writer::Writer(const std::string& path) : m_path(path) {
    // A link planted at a ring name must not redirect the page elsewhere.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) throw FileError(m_path, systemError("cannot create the page file"));
}

PageFiles::Writer::Writer(std::string& sink) : m_sink(&sink) { sink.clear(); }

// Closes without reporting an error; a caller that must know the page was completed calls close()
// first.
PageFiles::Writer::~Writer() {
    if (m_fd >= 0) ::close(m_fd);
}

PageFiles::Writer::Writer(Writer&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(other.m_fd), m_sink(other.m_sink) {
    // The source gives up the descriptor, or both destructors would close it.
    other.m_fd = -1;
    other.m_sink = nullptr;
}

void PageFiles::Writer::write(std::string_view bytes) {
    if (m_sink) {
        m_sink->append(bytes);
        return;
    }
    if (m_fd < 0) throw FileError(m_path, "the page file is closed");
    // A write may take fewer bytes than asked: if 4096 of 10000 are taken, the loop goes on with
    // the other 5904.
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(m_path, systemError("cannot write the page file"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PageFiles::Writer::write(std::span<const unsigned char> bytes) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void PageFiles::Writer::close() {
    m_sink = nullptr;
    if (m_fd < 0) return;
    const int fd = m_fd;
    // Cleared before the call, so the destructor does not close the descriptor a second time when
    // the error is thrown.
    m_fd = -1;
    if (::close(fd) != 0) throw FileError(m_path, systemError("cannot close the page file"));
}

PageFiles::Writer PageFiles::create() const {
    return m_inMemory ? Writer(m_memoryPage) : Writer(m_navigationPath);
}

void PageFiles::show() const {
    if (m_view) m_view(m_navigationPath);
}

void PageFiles::WritePage(std::string_view bytes) {
    NextPageFile();
    Writer writer = create();
    writer.write(bytes);
    writer.close();
    show();
}

void PageFiles::RemoveAll() const {
    // Without a directory the names would point into the current working directory, so nothing may
    // be unlinked here.
    if (m_inMemory) return;
    for (int n = 0; n < kRingSize; ++n) ::unlink((m_tempDir + ringName(n)).c_str());
}

void WriteEmptyPage(PageFiles& pages) {
    std::string page(kPageHead);
    page += kEmptyPageTail;
    pages.WritePage(page);
}

}  // namespace kelmar::render
