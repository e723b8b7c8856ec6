#pragma once
// How to reach the maker: the texts the reminder program's window shows, shared with the
// credits window.

namespace maker {

inline constexpr char kEmail[] = "quillory@example.org";
inline constexpr char kHomepage[] = "www.example.org/quillory";         // as shown
inline constexpr char kHomepageToolTip[] = "www.example.net/quillory";  // the second address
// What a click opens: the browser needs the scheme that the shown text leaves out.
inline constexpr char kHomepageAddress[] = "https://www.example.org/quillory";

}  // namespace maker
