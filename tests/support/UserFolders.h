#pragma once

namespace halvex::test
{
/** Removes the preset folders ("Documents/Fenwar") and the trash of the temporary home, so
    that a test starts from no user files even when tests share one process. */
void clearUserFolders();
} // namespace halvex::test
