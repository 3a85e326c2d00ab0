# Merges support reports (calvix-support-report/2, as SupportReport.vbs /json:PATH writes them)
# by machine identity: one record per machine (SMBIOS system UUID and serial, computer name)
# with its reports, oldest first.
#
#   jq -s -f merge-reports.jq report1.json report2.json ...
if any(.[]; .schema != "calvix-support-report/2") then
  error("not a calvix-support-report/2 document: \([.[] | .schema] | unique)")
else . end
| group_by(.machine | [.system_uuid, .system_serial, .computer_name])
| map({machine: (.[0].machine | {computer_name, system_uuid, system_serial}),
       reports: sort_by(.generated)})
