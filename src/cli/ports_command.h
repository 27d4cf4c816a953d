#pragma once
// The table `tavelin-cli ports` prints, apart from the machine it reads.
#include <string>
#include <vector>

#include "port/cups/cups_queues.h"
#include "port/port_list.h"
#include "port/target_status.h"

namespace tavelin::cli {

std::string PortTable(const std::vector<PortInfo>& ports);
// Where each of the seven ports goes and whether it may be opened.
std::string AssignmentTable(const std::vector<TargetStatus>& items);
// The CUPS queues, or why there are none; `error` is what listing them met.
std::string CupsQueueTable(const std::vector<CupsQueue>& queues, const std::string& error);
// What --port takes here, each once: the port items, then the ports found, then the CUPS queues.
std::vector<std::string> PortNames(const std::vector<PortInfo>& ports,
                                   const std::vector<CupsQueue>& queues);

}  // namespace tavelin::cli
