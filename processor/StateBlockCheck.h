#pragma once

namespace greel
{
// Checks a state block before the framework's XML reader sees it. The reader accepts a length
// field larger than the block, expands entities declared in a DOCTYPE without limit, and
// recurses once per nesting level; none of that occurs in a block this machine writes, so a
// block showing any of it is refused.
bool isPlausibleStateBlock (const void* data, int sizeInBytes);
} // namespace greel
