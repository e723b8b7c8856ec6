#pragma once
// How to reach the maker: the texts the reminder program's window shows, shared with the
// credits window.

namespace maker {

inline constexpr char kEmail[] = "quillory@example.org";
// Short enough to be whole in the credits window's homepage label and the reminder
// program's, each at its designed size.
inline constexpr char kHomepage[] = "quillory.example.org";         // as shown, as packaged
inline constexpr char kHomepageToolTip[] = "quillory.example.net";  // the second address
// What a click opens: the browser needs the scheme that the shown text leaves out.
inline constexpr char kHomepageAddress[] = "https://quillory.example.org/";

}  // namespace maker
