// The form's pictures: the working images folder, pictures taken in from
// the user's files, the pictures an export carries, and the vetting of what
// a project calls its pictures (ImageFiles.h says what a picture is).
//
// Every folder changed here is one of the application's own, reached from a
// folder it resolves inside (the working folder, or the export folder just
// made) one component at a time without following a link, and entries are
// deleted and created relative to that open folder. A project that swapped
// a folder for a link to the user's documents therefore finds nothing to
// delete there, and a name the page hands in cannot reach out of the folder.

#include "Desktop.h"
#include "FileOps.h"
#include "FileSystem.h"
#include "ImageFiles.h"

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qvdesktop::fromNative;
using qvdesktop::systemLog;
using qvdesktop::toNative;
using qvfiles::joinPath;

namespace {

const char* const kDefaultImage = "image_default.png";
// Deeper than any folder a form has; what lies below is not deleted, so a
// hostile nesting cannot use up the descriptors.
// Names a note to the user lists before it only counts the rest.
const std::size_t kMaxNamesInNote = 10;

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::string realPath(const std::string& path)
{
    std::string result;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

// Where an open folder really is, as the kernel knows it.
std::string realPathOf(int fd)
{
    char buf[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::vector<std::string> componentsOf(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

// `path` is `root` or lies below it, both as written.
bool isAtOrBelow(const std::string& path, const std::string& root)
{
    return qvfiles::isStrictlyInside(path, root) ||
           (qvfiles::isDeletablePath(path) && componentsOf(path) == componentsOf(root));
}

// Opens `folder`, which must be `anchor` or lie below it by its path, walking from
// the anchor's real location one component at a time without following a
// link (with `create`, missing folders are made on the way). The folder
// reached must really be the anchor's real path with the rest appended: a
// link anywhere below the anchor, or a folder mounted from elsewhere, is
// refused. The anchor itself may sit behind links (a home folder on another
// disk); it is the application's own.
Fd openFolderBelow(const std::string& anchor, const std::string& folder, bool create, int& error)
{
    error = EINVAL;
    if (!isAtOrBelow(folder, anchor))
        return Fd();
    const std::vector<std::string> all = componentsOf(folder);
    const std::size_t anchorDepth = componentsOf(anchor).size();
    if (anchorDepth > all.size())
        return Fd();
    const std::string anchorReal = realPath(anchor);
    if (anchorReal.empty()) {
        error = errno;
        return Fd();
    }
    Fd current(::open(anchorReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        error = errno;
        return Fd();
    }
    const std::vector<std::string> rest(all.begin() + static_cast<std::ptrdiff_t>(anchorDepth),
                                        all.end());
    std::string expected = anchorReal == "/" ? std::string() : anchorReal;
    for (const std::string& part : rest) {
        expected += "/" + part;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current.get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                error = errno;
                return Fd();
            }
            next = ::openat(current.get(), part.c_str(), flags);
        }
        if (next < 0) {
            // ELOOP and ENOTDIR both mean "not a folder of its own here".
            error = errno;
            return Fd();
        }
        current = Fd(next);
    }
    const std::string actual = realPathOf(current.get());
    if ((actual.empty() ? realPath(folder) : actual) != expected) {
        error = EXDEV;
        return Fd();
    }
    error = 0;
    return current;
}

// The names of an open folder, in byte order; the descriptor stays open.
std::vector<std::string> namesAt(int folderFd)
{
    std::vector<std::string> names;
    qvfiles::listNamesAt(folderFd, names);
    return names;
}

bool existsAt(int folderFd, const std::string& name)
{
    struct stat st;
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies what is left to read of `source` into a new entry `name` of the
// open folder (never over an existing entry, never through a link), with
// the source's modification time. A failed copy leaves no entry behind.
bool copyInto(int source, int folderFd, const std::string& name)
{
    const int out = ::openat(folderFd, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(source, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, buf, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    struct stat st;
    if (ok && ::fstat(source, &st) == 0) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlinkat(folderFd, name.c_str(), 0);
    return ok;
}

// The runtime's default picture ships with the application and is taken
// as it is; only how it is written into the folder is guarded.
bool copyRuntimeDefaultInto(const std::string& runtimeImages, int folderFd)
{
    Fd source(::open(joinPath(runtimeImages, kDefaultImage).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!source.valid() || ::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return copyInto(source.get(), folderFd, kDefaultImage);
}

// The "|"-separated names, empty pieces and repeats left out, in list order.
std::vector<std::string> splitImageNames(const wxString& list)
{
    std::vector<std::string> names;
    for (const wxString& piece : wxStringTokenize(list, "|", wxTOKEN_STRTOK)) {
        const std::string name = toNative(piece);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// A file name as the user may read it in a note: bytes that are not UTF-8
// and control characters become "?", and a very long name is cut.
wxString shownName(const std::string& name)
{
    wxString text = fromNative(name);
    if (text.empty() && !name.empty()) {
        std::string ascii;
        for (char c : name)
            ascii += (static_cast<unsigned char>(c) & 0x80) ? '?' : c;
        text = wxString::FromUTF8(ascii);
    }
    wxString shown;
    for (wxUniChar c : text)
        shown += (c.GetValue() < 0x20 || c.GetValue() == 0x7f) ? wxUniChar('?') : c;
    if (shown.length() > 80)
        shown = shown.Left(79) + wxString::FromUTF8("\xE2\x80\xA6");
    return shown;
}

wxString noteNaming(const wxString& lead, const std::vector<std::string>& names)
{
    if (names.empty())
        return wxString();
    wxString list;
    for (std::size_t i = 0; i < names.size() && i < kMaxNamesInNote; ++i)
        list += (i ? ", " : "") + shownName(names[i]);
    if (names.size() > kMaxNamesInNote)
        list += wxString::Format(_(" and %lu more"),
                                 static_cast<unsigned long>(names.size() - kMaxNamesInNote));
    return lead + " " + list;
}

} // namespace

// ---- vetting ---------------------------------------------------------------

std::string FileSystem::imagesAnchor(const std::string& folder)
{
    std::vector<std::string> roots = {nativePath(PathTempDir)};
    for (const std::string& own : ownFolders())
        roots.push_back(own);
    for (const std::string& root : roots)
        if (!root.empty() && qvfiles::isStrictlyInside(folder, root))
            return root;
    return qvfiles::parentPath(folder);
}

std::vector<std::string> FileSystem::dropUnacceptedImages(const std::string& imagesFolder)
{
    const std::string name = qvfiles::lastComponent(imagesFolder);
    const std::string parent = qvfiles::parentPath(imagesFolder);
    const std::string anchor = imagesAnchor(imagesFolder);
    int error = 0;
    Fd parentFd = openFolderBelow(anchor, parent, false, error);
    if (!parentFd.valid()) {
        if (error == ENOENT)
            return {};
        // Nothing is deleted through a link; no export takes pictures from
        // a folder that cannot be reached as the application's own either.
        systemLog("The pictures of \"" + fromNative(imagesFolder) +
                  "\" were not checked: the folder is not one of the application's own");
        return {name};
    }
    struct stat st;
    if (::fstatat(parentFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (!S_ISDIR(st.st_mode)) {
        // A link in place of the folder goes as a link: its target is
        // never touched.
        systemLog("Removed \"" + fromNative(imagesFolder) + "\": not a folder of pictures");
        qvfiles::removeAt(parentFd.get(), name);
        return {name};
    }
    Fd folder(
        ::openat(parentFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        systemLog("The pictures of \"" + fromNative(imagesFolder) + "\" could not be read");
        return {name};
    }

    std::vector<std::string> dropped;
    for (const std::string& entry : namesAt(folder.get())) {
        const qvimages::Verdict verdict = qvimages::checkImageAt(folder.get(), entry);
        if (verdict == qvimages::Verdict::Accepted)
            continue;
        systemLog("Not a picture the form can use, removed: " +
                  fromNative(joinPath(imagesFolder, entry)) + " (" + qvimages::describe(verdict) +
                  ")");
        if (!qvfiles::removeAt(folder.get(), entry))
            systemLog("Could not remove " + fromNative(joinPath(imagesFolder, entry)));
        dropped.push_back(entry);
    }
    return dropped;
}

wxString FileSystem::droppedImagesNote(const std::vector<std::string>& names)
{
    return noteNaming(_("Some files of this form are not pictures the form can use and were "
                        "left out:"),
                      names);
}

// ---- the working images folder -------------------------------------------------

void FileSystem::cleanUnusedImages(const wxString& imagesFolder, const wxString& imagesApplied)
{
    const std::vector<std::string> inUse = splitImageNames(imagesApplied);
    for (const std::string& name : inUse)
        imagesInUse.push_back(fromNative(name));

    const std::string folderPath = toNative(imagesFolder);
    if (inUse.empty()) {
        // No answer from the page cannot be told from a form without
        // pictures; deleting on it could empty the project's pictures.
        systemLog("No images in use were named: nothing is deleted from \"" + imagesFolder + "\"");
    } else {
        int error = 0;
        Fd folder = openFolderBelow(imagesAnchor(folderPath), folderPath, false, error);
        if (!folder.valid()) {
            systemLog("Refused to clean \"" + imagesFolder +
                      "\": it is no folder of its own where it was expected (" +
                      wxString::FromUTF8(std::strerror(error)) + ")");
        } else {
            for (const std::string& name : namesAt(folder.get())) {
                if (std::find(inUse.begin(), inUse.end(), name) != inUse.end())
                    continue;
                systemLog("image no longer in use: " + fromNative(joinPath(folderPath, name)));
                if (!qvfiles::removeAt(folder.get(), name))
                    systemLog("Could not remove " + fromNative(joinPath(folderPath, name)));
            }
        }
    }

    // The page shows the default picture for an image element without one:
    // the working folder always keeps it.
    const std::string working = joinPath(nativePath(PathTempCommon), "images");
    int error = 0;
    Fd workingFd = openFolderBelow(imagesAnchor(working), working, false, error);
    if (workingFd.valid() && !existsAt(workingFd.get(), kDefaultImage))
        copyRuntimeDefaultInto(joinPath(nativePath(PathResCommon), "images"), workingFd.get());
}

wxString FileSystem::copyFileToImagesInTempDir(const wxString& imagePath)
{
    const std::string source = toNative(imagePath);
    const std::string images = joinPath(nativePath(PathTempCommon), "images");
    systemLog("COPY IMAGES FROM: " + imagePath);
    systemLog("COPY IMAGES TO: " + fromNative(images));

    const std::string fileName = qvfiles::lastComponent(source);
    const wxString shown = shownName(fileName);
    const auto refuse = [&](const wxString& why) {
        systemLog("The picture \"" + imagePath + "\" was not taken in: " + why);
        return wxString();
    };
    if (images.empty() || source.empty())
        return refuse("no file or no working folder");

    // The copy's name: the file's own without "(" and ")", which the page's
    // styles would have to escape, and without leading dots, which would
    // hide it.
    std::string base = qvfiles::stemOf(fileName);
    base.erase(
        std::remove_if(base.begin(), base.end(), [](char c) { return c == '(' || c == ')'; }),
        base.end());
    base.erase(0, base.find_first_not_of('.'));
    const std::string extension = qvfiles::extensionOf(fileName);
    const qvimages::Family family = qvimages::familyOfName(base + "." + extension);

    // A link the user picked is taken in as the picture it points to; the
    // copy is a file of its own.
    std::string content = realPath(source);
    if (content.empty())
        content = source;
    qvimages::Verdict verdict = qvimages::Verdict::BadName;
    Fd in(family == qvimages::Family::None ? -1
                                           : qvimages::openImageContent(content, family, verdict));
    if (!in.valid()) {
        if (verdict == qvimages::Verdict::Missing || verdict == qvimages::Verdict::Unreadable)
            qvdesktop::presentError(
                wxString::Format(_("The picture \"%s\" could not be read."), shown));
        else
            qvdesktop::presentError(wxString::Format(
                _("\"%s\" is not a picture the form can use. A form takes PNG, JPEG, GIF and "
                  "WebP pictures whose content matches their name."),
                shown));
        return refuse(qvimages::describe(verdict));
    }

    int error = 0;
    Fd folder = openFolderBelow(imagesAnchor(images), images, true, error);
    // Never a name a file already has: the page would show that file, not
    // the picture just taken in.
    std::string candidate = base + "." + extension;
    for (int n = 1; folder.valid() && existsAt(folder.get(), candidate); ++n)
        candidate = base + "_" + std::to_string(n) + "." + extension;
    if (!folder.valid() || !copyInto(in.get(), folder.get(), candidate)) {
        qvdesktop::presentError(
            wxString::Format(_("The picture \"%s\" could not be added to the form."), shown));
        return refuse("the copy failed");
    }
    const wxString name = fromNative(candidate);
    imagesInUse.push_back(name);
    return name;
}

// ---- the pictures of an export ------------------------------------------------------

bool FileSystem::copyExportImages(const std::string& target, const wxString& imagesApplied,
                                  std::vector<std::string>& leftOut)
{
    const std::string images = joinPath(joinPath(target, "common"), "images");
    // The runtime's own pictures came with its folder; the export takes
    // only those the page names.
    int error = 0;
    Fd exportFd;
    Fd commonFd = openFolderBelow(target, qvfiles::parentPath(images), true, error);
    if (commonFd.valid() && qvfiles::removeAt(commonFd.get(), "images"))
        exportFd = openFolderBelow(target, images, true, error);
    if (!exportFd.valid()) {
        systemLog("Could not make the pictures folder \"" + fromNative(images) + "\"");
        return false;
    }

    const std::string working = joinPath(nativePath(PathTempCommon), "images");
    Fd workingFd = openFolderBelow(imagesAnchor(working), working, false, error);
    if (!workingFd.valid() && error != ENOENT)
        systemLog("The pictures of \"" + fromNative(working) +
                  "\" are not exported: the folder is not one of the application's own");
    const std::vector<std::string> present =
        workingFd.valid() ? namesAt(workingFd.get()) : std::vector<std::string>();

    std::vector<std::string> wanted = splitImageNames(imagesApplied);
    const bool named = !wanted.empty();
    if (!named) {
        // Without an answer from the page every real picture goes along:
        // a picture too many harms no one, a missing one breaks the form.
        systemLog("No images in use were named: every picture is exported");
        wanted = present;
    }

    bool ok = true;
    for (const std::string& name : wanted) {
        qvimages::Verdict verdict = qvimages::Verdict::Missing;
        Fd picture(workingFd.valid() ? qvimages::openImageAt(workingFd.get(), name, verdict) : -1);
        if (picture.valid()) {
            if (!copyInto(picture.get(), exportFd.get(), name)) {
                systemLog("Could not copy the picture \"" + fromNative(name) + "\"");
                ok = false;
            }
            continue;
        }
        if (name == kDefaultImage) {
            if (!copyRuntimeDefaultInto(joinPath(nativePath(PathResCommon), "images"),
                                        exportFd.get()))
                systemLog("The default picture is missing from the export");
            continue;
        }
        const bool exists = std::binary_search(present.begin(), present.end(), name);
        systemLog("Left out of the export: \"" + fromNative(name) + "\" (" +
                  (exists || verdict != qvimages::Verdict::Missing ? qvimages::describe(verdict)
                                                                   : "missing") +
                  ")");
        if (named && exists && std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
            leftOut.push_back(name);
    }
    for (const std::string& name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            systemLog("Left out of the export: \"" + fromNative(name) +
                      "\" (not named by the page)");
    return ok;
}

wxString FileSystem::leftOutImagesNote(const std::vector<std::string>& names)
{
    return noteNaming(_("Some files this form names are not pictures the form can use and were "
                        "left out of the export:"),
                      names);
}
