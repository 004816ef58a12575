#pragma once
// libcurl and OpenSSL's MD5, reached through our module liblyravox_net.so the
// first time the program goes online: playing needs neither, and together they
// bring some thirty libraries (TLS, Kerberos, LDAP, SSH...) into a process.
// The program includes curl's header for its types and constants only.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>

#include "platform/module_loader.h"

namespace lyravox {

// libcurl's functions as curl/curl.h declares them (the module has already
// called curl_global_init), and an MD5.
struct NetModule {
  static constexpr char kName[] = "net";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_free) free;
  // The 16-byte MD5 digest of size bytes; false on failure.
  bool (*md5)(const void* data, size_t size, uint8_t* digest);
};

// The loaded module, or null when the network is not available to the program
// (said once on stderr).
const NetModule* Net();

}  // namespace lyravox
