#pragma once
// Shared libraries opened on first use instead of at start-up: the program
// starts without the decoders and sound systems a session may never need,
// which keeps start-up short and the resident set small.
//
// A table is a struct of function pointers named like the library's functions:
//   #define FOO_FUNCTIONS(X) X(foo_open) X(foo_read)
//   LYRAVOX_LAZY_TABLE(FooApi, FOO_FUNCTIONS);
//   LYRAVOX_LAZY_LOADER(FooApi, FOO_FUNCTIONS, Foo, "libfoo.so.1", "Foo files")
// Calls then go through the table: Foo()->foo_read(...), after Foo() was
// checked for null where the library is first needed.

namespace lyravox {

// The library's handle (never closed), or null when it cannot be opened; the
// reason is told once on standard error with the feature it would serve.
void* OpenLazyLibrary(const char* soname, const char* feature);
// The symbol's address, or null (told once on standard error).
void* LazySymbol(void* library, const char* soname, const char* name);

}  // namespace lyravox

#define LYRAVOX_LAZY_MEMBER(f) decltype(&::f) f = nullptr;
#define LYRAVOX_LAZY_BIND(f) \
  ok = (table.f = reinterpret_cast<decltype(table.f)>(::lyravox::LazySymbol(library, soname, #f))) != nullptr && ok;
#define LYRAVOX_LAZY_TABLE(Name, LIST) \
  struct Name {                        \
    LIST(LYRAVOX_LAZY_MEMBER)          \
  }
// Defines `const Name* Function()`: the bound table (opened and bound once,
// thread-safe), or null when the library or a function is missing.
#define LYRAVOX_LAZY_LOADER(Name, LIST, Function, library_soname, feature) \
  const Name* Function() {                                                 \
    static const Name* const loaded = []() -> const Name* {                \
      static Name table;                                                   \
      const char* soname = library_soname;                                 \
      void* library = ::lyravox::OpenLazyLibrary(soname, feature);         \
      if (!library) return nullptr;                                        \
      bool ok = true;                                                      \
      LIST(LYRAVOX_LAZY_BIND)                                              \
      return ok ? &table : nullptr;                                        \
    }();                                                                   \
    return loaded;                                                         \
  }
