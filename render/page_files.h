// The ring of five page files and the way a finished page is written and
// shown.
//
// Pages go to blk$00.tmp .. blk$04.tmp in the temporary directory given at
// construction, in turn; the counter is the only state of the ring, no name is
// chosen by looking at the disk. Files are opened without following links
// (O_NOFOLLOW), created with mode 0600, truncated when they exist.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kelmar::render {

// Opens every generated page (120 bytes).
inline constexpr std::string_view kPageHead =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=utf-8\">\r\n</head>\r\n<body bgcolor=\"#F0F0F0\">\r\n";
inline constexpr std::string_view kEmptyPageTail = "</body></html>";

// Tells the article view to navigate to the page file at path.
using ShowPageFn = std::function<void(const std::string& path)>;
// Turns the wait cursor on (true) or off (false).
using WaitCursorFn = std::function<void(bool on)>;

class PageFiles {
public:
    // tempDir is the private temporary directory, ending with '/' (one is
    // added when it is missing).
    explicit PageFiles(std::string tempDir);
    // Pages kept in memory instead of files, for headless tools: the ring's
    // names are still built and shown, the bytes go to memoryPage().
    struct InMemory {};
    explicit PageFiles(InMemory);

    // Builds tempDir + "blk$0<counter>.tmp" as the navigation path and
    // advances the counter 0, 1, 2, 3, 4, 0, ...
    const std::string& NextPageFile();
    // The path NextPageFile built last (empty before the first call).
    const std::string& navigationPath() const { return m_navigationPath; }
    // The digit of the next page file, 0..4.
    int counter() const { return m_counter; }
    const std::string& tempDir() const { return m_tempDir; }

    void setView(ShowPageFn view) { m_view = std::move(view); }
    bool hasView() const { return static_cast<bool>(m_view); }

    // One page file opened for writing. Every failure (open, write, close)
    // throws kelmar::FileError naming the path.
    class Writer {
    public:
        explicit Writer(const std::string& path);
        // Appends to sink (cleared first) instead of a file.
        explicit Writer(std::string& sink);
        ~Writer();
        Writer(Writer&& other) noexcept;
        Writer& operator=(Writer&&) = delete;
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void write(std::string_view bytes);
        // Stored bytes (an article from the database), written unchanged.
        void write(std::span<const unsigned char> bytes);
        void close();

    private:
        std::string m_path;
        int m_fd = -1;
        std::string* m_sink = nullptr;
    };

    // Opens the file at the navigation path (create or truncate).
    Writer create() const;
    // Calls the view with the navigation path, only if a view is set.
    void show() const;
    // NextPageFile, create, write, close, show. When writing fails the
    // FileError propagates and the view is not told.
    void WritePage(std::string_view bytes);
    // Deletes blk$00.tmp .. blk$04.tmp; missing files are fine.
    void RemoveAll() const;
    // In memory: the bytes of the page last created (valid until the next).
    const std::string& memoryPage() const { return m_memoryPage; }

private:
    std::string m_tempDir;
    std::string m_navigationPath;
    int m_counter = 0;
    ShowPageFn m_view;
    bool m_inMemory = false;
    // Written through a Writer that create() hands out.
    mutable std::string m_memoryPage;
};

// The page head followed by "</body></html>", written and shown as a page.
void WriteEmptyPage(PageFiles& pages);

}  // namespace kelmar::render
