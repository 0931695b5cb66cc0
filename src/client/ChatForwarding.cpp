#include "client/ChatForwarding.h"

namespace brix::client {

void forwardChat(const std::vector<std::string>& chat, std::size_t& forwardedCount, MessageLog& log,
                 double time) {
    if (chat.size() < forwardedCount) forwardedCount = 0;
    for (; forwardedCount < chat.size(); ++forwardedCount) log.add(chat[forwardedCount], time);
}

}  // namespace brix::client
