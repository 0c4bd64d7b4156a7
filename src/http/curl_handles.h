#pragma once
// Owners of libcurl's handles. Internal to http, the only layer that includes curl.
//
// Every handle is released by its owner's destructor; an easy handle attached to a multi handle
// is attached through MultiMembership, which detaches it again before either goes away.
#include <curl/curl.h>

#include <memory>

namespace zv::http {

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
// Closing a multi handle closes the connections it keeps for reuse.
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;

// libcurl's process-wide initialisation, counted by libcurl itself: every successful
// construction is matched by one cleanup. Construct on the GUI thread only.
class CurlGlobal {
  public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

// An easy handle attached to a multi handle for the lifetime of this object. Both must outlive
// it. added() is false when libcurl refused the attachment (code() says why).
class MultiMembership {
  public:
    MultiMembership(CURLM* multi, CURL* easy)
        : multi_(multi), easy_(easy), code_(curl_multi_add_handle(multi, easy)) {}
    ~MultiMembership() {
        if (added()) curl_multi_remove_handle(multi_, easy_);
    }
    MultiMembership(const MultiMembership&) = delete;
    MultiMembership& operator=(const MultiMembership&) = delete;
    bool added() const { return code_ == CURLM_OK; }
    CURLMcode code() const { return code_; }

  private:
    CURLM* multi_;
    CURL* easy_;
    CURLMcode code_;
};

}  // namespace zv::http
