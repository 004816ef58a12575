// liblyravox_net.so: libcurl for the Downloader and OpenSSL's MD5 for the
// lyric service's request key.
#include <openssl/evp.h>

#include "online/net_module.h"

namespace lyravox {
namespace {

bool Md5(const void* data, size_t size, uint8_t* digest) {
  unsigned int length = 0;
  return EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) == 1 && length == 16;
}

const NetModule kTable = {
    {NetModule::kName, NetModule::kVersion},
    &curl_easy_init, &curl_easy_setopt, &curl_easy_getinfo, &curl_easy_cleanup,
    &curl_multi_init, &curl_multi_add_handle, &curl_multi_remove_handle, &curl_multi_perform, &curl_multi_poll,
    &curl_multi_info_read, &curl_multi_cleanup,
    &curl_slist_append, &curl_slist_free_all,
    &curl_url, &curl_url_set, &curl_url_get, &curl_url_cleanup, &curl_free,
    &Md5,
};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  // Called once, before any other thread can use the library.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return &lyravox::kTable.header;
}
