# Runs the package manager's own client code (deken-plugin.tcl, from
# Debian's pd-deken) outside Pd: for every platform as Pd reports it to the
# client, the archives the client offers there.
#   tclsh deken_offers.tcl DEKEN_PLUGIN_TCL ARCHIVE_NAME...
# reads lines "OS CPU BITS FLOATSIZE" on stdin and prints, for each, the
# line "OS-CPU-FLOATSIZE ARCHIVE_NAME" for every archive offered ("... -"
# for none).  The stubs stand for the parts of Pd's GUI the code needs.
package provide pdwindow 0.1
package provide pd_menucommands 0.1
package provide pd_guiprefs 0.1
namespace eval ::pdwindow {
    proc verbose {args} {}
    proc debug {args} {}
    proc post {args} {}
    proc error {args} {}
}
namespace eval ::pd_guiprefs {
    proc read {args} { return "" }
    proc write {args} {}
}
proc _ {args} { return [lindex $args 0] }
proc pdtk_post {args} {}
# The Help menu, where the client adds its entry.
proc .menubar.help {args} {}

set plugin [lindex $argv 0]
set archives [lrange $argv 1 end]
set ::current_plugin_loadpath [file dirname $plugin]
source $plugin
# Searching for objects, on the platform Pd reported, not one the user set.
set ::deken::searchtype objects
set ::deken::userplatform ""

while {[gets stdin line] >= 0} {
    lassign $line os cpu bits floatsize
    ::deken::set_platform $os $cpu $bits $floatsize
    set offered 0
    foreach archive $archives {
        lassign [::deken::utilities::parse_filename $archive] name version archs
        if {[::deken::architecture_match $archs]} {
            puts "$os-$cpu-$floatsize $archive"
            set offered 1
        }
    }
    if {!$offered} { puts "$os-$cpu-$floatsize -" }
}
