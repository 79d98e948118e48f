#pragma once

#include <sys/resource.h>

// Makes writes past `bytes` fail for real (EFBIG, as on a full disk) for as long as it lives,
// without root: lowers this process's soft file-size limit and ignores SIGXFSZ, then puts both back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};
