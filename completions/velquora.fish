# fish completion for velquora: the scripting commands, each option only
# where it is taken, and files (or - for standard input) after compare
# --batch and for group.

complete -c velquora -f
complete -c velquora -n __fish_use_subcommand -s h -l help -d 'Show the help and exit'
complete -c velquora -n __fish_use_subcommand -s V -l version -d 'Show the version and exit'
complete -c velquora -n __fish_use_subcommand -a compare -d 'Compare two people, or a pair a line with --batch'
complete -c velquora -n __fish_use_subcommand -a chart -d 'Draw the cycles of one or two people'
complete -c velquora -n __fish_use_subcommand -a cycles -d "One person's cycles day by day"
complete -c velquora -n __fish_use_subcommand -a day -d "One person's day: each cycle's value, direction, next critical day, high and low"
complete -c velquora -n __fish_use_subcommand -a group -d "Every pair of a group ranked, or each one's best matches"

complete -c velquora -n '__fish_seen_subcommand_from compare' -l batch -d 'A pair a line from files or standard input'
complete -c velquora -n '__fish_seen_subcommand_from compare' -l json -d 'JSON output'
complete -c velquora -n '__fish_seen_subcommand_from compare; and __fish_contains_opt batch' -l csv -d 'CSV input and output (RFC 4180)'
complete -c velquora -n '__fish_seen_subcommand_from compare; and __fish_contains_opt batch' -l header -d 'Each file begins with a header line'
# Files after compare --batch and for group, each whole (a name may hold a line feed); a name that
# begins with - only after --, which is offered too, since before it the
# name would be read as an option.
function __velquora_batch
    __fish_seen_subcommand_from group; and return 0
    __fish_seen_subcommand_from compare; and __fish_contains_opt batch
end
function __velquora_ended
    contains -- -- (commandline -opc)
end
function __velquora_files
    set -l token (commandline -ct)
    for name in $token*
        test -d $name; and set name $name/
        if not __velquora_ended; and string match -q -- '-*' $name
            continue
        end
        printf '%s\0' $name
    end
end
complete -c velquora -n __velquora_batch -a - -d 'Standard input'
complete -c velquora -n __velquora_batch -a '(__velquora_files | string split0)'
function __velquora_needs_end
    __velquora_batch; and not __velquora_ended; or return 1
    set -l token (commandline -ct)
    set -l found $token*
    string match -q -- '-*' $found
end
complete -c velquora -n __velquora_needs_end -a -- -d 'End of the options: files whose names begin with - follow'

complete -c velquora -n '__fish_seen_subcommand_from chart cycles' -l from -x -d 'First day (mm/dd/yyyy, YYYY-MM-DD, today, today+N)'
complete -c velquora -n '__fish_seen_subcommand_from chart cycles' -l days -x -d 'Number of days'
complete -c velquora -n '__fish_seen_subcommand_from chart; and not __fish_contains_opt svg html' -l width -x -d 'Width of a row, 40 to 200'
complete -c velquora -n '__fish_seen_subcommand_from chart; and not __fish_contains_opt width html' -l svg -d 'An SVG picture'
complete -c velquora -n '__fish_seen_subcommand_from chart; and not __fish_contains_opt width svg' -l html -d 'An HTML page with the picture and a table of the days'
complete -c velquora -n '__fish_seen_subcommand_from cycles; and not __fish_contains_opt csv header' -l json -d 'JSON Lines'
complete -c velquora -n '__fish_seen_subcommand_from cycles; and not __fish_contains_opt json' -l csv -d 'CSV'
complete -c velquora -n '__fish_seen_subcommand_from cycles; and not __fish_contains_opt json' -l header -d 'A header line first'
complete -c velquora -n '__fish_seen_subcommand_from day' -l on -x -d 'The day (mm/dd/yyyy, YYYY-MM-DD, today, today+N)'
complete -c velquora -n '__fish_seen_subcommand_from day' -l json -d 'One JSON object'
complete -c velquora -n '__fish_seen_subcommand_from group; and not __fish_contains_opt best matrix' -l top -x -d 'The first K pairs of the ranking'
complete -c velquora -n '__fish_seen_subcommand_from group; and not __fish_contains_opt top with matrix' -l best -x -d "Each person's K best matches"
complete -c velquora -n '__fish_seen_subcommand_from group; and not __fish_contains_opt best matrix' -l with -x -d 'Everyone against one person: NAME DATE'
complete -c velquora -n '__fish_seen_subcommand_from group; and not __fish_contains_opt top best with json' -l matrix -d 'A table of the averages'
complete -c velquora -n '__fish_seen_subcommand_from group; and not __fish_contains_opt matrix' -l json -d 'JSON Lines'
complete -c velquora -n '__fish_seen_subcommand_from group' -l csv -d 'CSV input and output (RFC 4180)'
complete -c velquora -n '__fish_seen_subcommand_from group' -l header -d 'Each file begins with a header line'
complete -c velquora -n '__fish_seen_subcommand_from compare chart cycles day group' -s h -l help -d 'Show the help'
