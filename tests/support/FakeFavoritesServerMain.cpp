// fake_favourites_server: the tests' favourites server as a program.
//   fake_favourites_server --port-file F --record DIR [--reply TYPE:RESULT[:PAYLOADFILE]]...
// Writes its port to F once it listens, every message it receives to DIR/<n>-<type>.bin (bytes
// as received), and runs until its standard input closes or it is terminated.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "support/FakeFavoritesServer.h"

int main(int argc, char** argv) {
  std::string portFile, recordDir;
  TFakeFavoritesServer server;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--port-file") {
      portFile = value;
    } else if (key == "--record") {
      recordDir = value;
    } else if (key == "--reply") {
      unsigned type = 0, result = 0;
      int used = 0;
      if (std::sscanf(value.c_str(), "%u:%u%n", &type, &result, &used) < 2) return 2;
      std::string payload;
      if (static_cast<size_t>(used) < value.size() && value[used] == ':') {
        std::ifstream in(value.substr(used + 1), std::ios::binary);
        if (!in) return 2;
        payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      server.SetReply(static_cast<uint16_t>(type), static_cast<uint16_t>(result), payload);
    } else {
      return 2;
    }
  }
  int seq = 0;
  server.OnRecord = [&](const TFakeFavoritesServer::TRecord& r) {
    if (recordDir.empty()) return;
    std::ofstream out(recordDir + "/" + std::to_string(++seq) + "-" + std::to_string(r.Type()) + ".bin",
                      std::ios::binary);
    out.write(r.Bytes.data(), static_cast<std::streamsize>(r.Bytes.size()));
  };
  if (!server.Start()) return 1;
  if (!portFile.empty()) {
    std::string tmp = portFile + ".tmp";
    std::ofstream(tmp) << server.Port() << "\n";
    std::rename(tmp.c_str(), portFile.c_str());
  }
  char c;
  while (read(0, &c, 1) > 0) {
  }
  server.Stop();
  return 0;
}
