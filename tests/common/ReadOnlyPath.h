#pragma once
// Makes a file or folder read-only for this process while the object lives: a folder then
// refuses new, renamed and removed files, a file refuses to be opened for writing. Root passes
// over modes, so for root the capabilities that let it are set aside meanwhile (for this
// thread; the permitted set keeps them, so they come back).
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const std::string& path) : path_(path)
    {
        struct stat st = {};
        folder_ = stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        mode_ = st.st_mode & 07777;
        chmod(path_.c_str(), folder_ ? 0555 : 0444);
        if (geteuid() != 0) return;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ReadOnlyPath()
    {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
        chmod(path_.c_str(), mode_);
    }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    // Whether the path really refuses a write here (a new file in a folder, an open for
    // writing of a file).
    bool Holds() const
    {
        if (!folder_) {
            FILE* f = fopen(path_.c_str(), "rb+");
            if (f) fclose(f);
            return !f;
        }
        const std::string probe = path_ + "/.probe";
        FILE* f = fopen(probe.c_str(), "wb");
        if (!f) return true;
        fclose(f);
        remove(probe.c_str());
        return false;
    }

private:
    std::string path_;
    bool folder_ = false;
    mode_t mode_ = 0755;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};
