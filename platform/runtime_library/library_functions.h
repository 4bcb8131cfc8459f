// The one way a library opened at run time is described: a list of its functions, one entry
// each, from which the table's members are declared with the types of the library's own
// header (decltype(&::function)) and bound by their names. A function is named once, and a
// member whose type differs from the header's cannot be written at all.
//
// A list is an X-macro of (prefix, name, ...) entries. The member is `name`; the function
// bound is prefix##name, so a prefix the whole library shares can stay off the call sites (it
// may be empty). Columns after the name are for the list's own use (the OpenSSL forwarders):
//
//   #define VOCAREL_SDL_FUNCTIONS(X) X(SDL_, Delay) X(SDL_, GetError)
//   struct SdlApi {
//     VOCAREL_SDL_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
//   };
//   SdlApi load() {
//     const RuntimeLibrary library("libSDL2-2.0.so.0", "SDL2");
//     SdlApi api;
//     VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_SDL_FUNCTIONS, library, api);
//     return api;
//   }
//
// The header must declare the functions (include it where the list is used); the program is
// not linked against the library, since decltype does not refer to the function itself.
#pragma once

// One member of a table: a pointer typed as the header's declaration of prefix##name.
// The second `name` is the member being declared, which parentheses would not change.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VOCAREL_LIBRARY_FUNCTION(prefix, name, ...) decltype(&::prefix##name) name = nullptr;

// Points every member of `table` named in FUNCTIONS at its function in `library` (a
// RuntimeLibrary); throws std::runtime_error "<label> lacks <function>" at the first missing.
#define VOCAREL_BIND_LIBRARY_FUNCTIONS(FUNCTIONS, library, table) \
  do {                                                            \
    const auto& vocarel_library_ = (library);                     \
    auto& vocarel_table_ = (table);                               \
    FUNCTIONS(VOCAREL_BIND_LIBRARY_FUNCTION_)                     \
  } while (false)

#define VOCAREL_BIND_LIBRARY_FUNCTION_(prefix, name, ...) \
  vocarel_library_.bind(vocarel_table_.name, #prefix #name);
